#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include "core/util.h"

namespace {

QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage();
}

} // namespace

class TestUtil : public QObject
{
    Q_OBJECT

private slots:
    void formatTime_data();
    void formatTime();
    void cleanupPhotoshopTitle_data();
    void cleanupPhotoshopTitle();
    void sqlToDatetime_data();
    void sqlToDatetime();
    void sqlToDate_data();
    void sqlToDate();
    void extractWords_data();
    void extractWords();
    void idleApp();
    void fileIcon_data();
    void fileIcon();
};

void TestUtil::formatTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("hours") << 3725 << "1 h 2 m 5 s";
    QTest::newRow("whole hour") << 3600 << "1 h 0 m 0 s";
    QTest::newRow("minutes") << 125 << "2 m 5 s";
    QTest::newRow("whole minute") << 60 << "1 m 0 s";
    QTest::newRow("zero") << 0 << "0 s";
    QTest::newRow("just under an hour") << 3599 << "59 m 59 s";
    QTest::newRow("a day stays hours") << 24 * 3600 << "24 h 0 m 0 s";
    QTest::newRow("negative seconds") << -59 << "-59 s";
    QTest::newRow("negative minutes") << -125 << "-2 m -5 s";
    QTest::newRow("negative hours") << -3725 << "-1 h -2 m -5 s";
    QTest::newRow("largest") << std::numeric_limits<int>::max() << "596523 h 14 m 7 s";
    QTest::newRow("smallest") << std::numeric_limits<int>::min() << "-596523 h -14 m -8 s";
}

void TestUtil::formatTime()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(util::format_time(seconds), text);
}

void TestUtil::cleanupPhotoshopTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("zoom, nested mode group, star") << "poster.psd @ 66.7% (Layer (copy), RGB/8) *"
                                                   << "poster.psd";
    QTest::newRow("zoom only") << "scan.tif @ 50%"
                               << "scan.tif";
    QTest::newRow("star only") << "notes.txt *"
                               << "notes.txt";
    QTest::newRow("nothing to clean") << "Inbox - Mail"
                                      << "Inbox - Mail";
    QTest::newRow("group not closed") << "a.psd @ 25% (RGB/8"
                                      << "a.psd @ 25% (RGB/8";
    QTest::newRow("group opened at the end") << "a.psd @ 25% ("
                                             << "a.psd @ 25% (";
    QTest::newRow("comma in zoom") << "a.psd @ 12,5%"
                                   << "a.psd";
    QTest::newRow("text after the group stays") << "a.psd @ 100% (RGB/8) - copy"
                                                << "a.psd - copy";
    QTest::newRow("only the first match") << "a @ 1% b @ 2%"
                                          << "a b @ 2%";
    QTest::newRow("one star removed") << "a * *"
                                      << "a *";
    QTest::newRow("no-break spaces count as white space") << QString::fromUtf8("a.psd\u00a0@\u00a050%") << "a.psd";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUtil::cleanupPhotoshopTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, cleaned);
    QCOMPARE(util::cleanupPhotoshopTitle(title), cleaned);
}

void TestUtil::sqlToDatetime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("date and time") << "2012-02-23 16:10:05"
                                   << QDateTime(QDate(2012, 2, 23), QTime(16, 10, 5), Qt::LocalTime);
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("no time") << "2012-02-23" << QDateTime();
    QTest::newRow("seconds no number") << "2012-02-23 16:10:05.5"
                                       << QDateTime(QDate(2012, 2, 23), QTime(16, 10, 0), Qt::LocalTime);
    QTest::newRow("month out of range") << "2012-13-01 10:00:00" << QDateTime();
    QTest::newRow("hour out of range") << "2012-02-23 25:00:00" << QDateTime();
    QTest::newRow("minute out of range") << "2012-02-23 10:60:00" << QDateTime();
    QTest::newRow("too few time pieces") << "2012-02-23 10:00" << QDateTime();
    QTest::newRow("too few date pieces") << "2012-02 10:00:00" << QDateTime();
    QTest::newRow("extra pieces ignored")
        << "2012-02-23 16:10:05 x" << QDateTime(QDate(2012, 2, 23), QTime(16, 10, 5), Qt::LocalTime);
    QTest::newRow("last second of a day")
        << "2012-02-23 23:59:59" << QDateTime(QDate(2012, 2, 23), QTime(23, 59, 59), Qt::LocalTime);
}

void TestUtil::sqlToDatetime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime result = util::sql_to_datetime(text);
    QCOMPARE(result.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(result, expected);
        QCOMPARE(result.timeSpec(), Qt::LocalTime);
    }
}

void TestUtil::sqlToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("date") << "2012-02-23" << QDate(2012, 2, 23);
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("two pieces") << "2012-02" << QDate();
    QTest::newRow("date-time text") << "2012-02-23 16:10:05" << QDate();
    QTest::newRow("no such day") << "2012-02-30" << QDate();
    QTest::newRow("leap day") << "2012-02-29" << QDate(2012, 2, 29);
}

void TestUtil::sqlToDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const QDate result = util::sql_to_date(text);
    QCOMPARE(result.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(result, expected);
}

void TestUtil::extractWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("words and a phrase") << "report \"budget 2012\" summary"
                                        << QStringList {"report", "budget 2012", "summary"};
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("all blank") << " \t\n " << QStringList();
    QTest::newRow("runs of white space") << "  a \t\tb\n\nc  " << QStringList {"a", "b", "c"};
    QTest::newRow("no-break space separates") << QString::fromUtf8("a\u00a0b") << QStringList {"a", "b"};
    QTest::newRow("word glued to a quote is dropped") << "say\"hello world\"" << QStringList {"hello world"};
    QTest::newRow("unclosed quote ignored") << "\"open words here" << QStringList {"open", "words", "here"};
    QTest::newRow("empty quotes") << "\"\"" << QStringList();
    QTest::newRow("case and duplicates kept") << "Mail mail Mail" << QStringList {"Mail", "mail", "Mail"};
}

void TestUtil::extractWords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(util::extractWords(text), words);
}

void TestUtil::idleApp()
{
    const AppStruct away = util::idle_app();
    QCOMPARE(away.appPath, QStringLiteral("korvi://idle"));
    QCOMPARE(away.appName, QStringLiteral("Away Time"));
    QVERIFY(away.windowTitle.isEmpty());
    if (!QFile::exists(QStringLiteral(":/icons/res/away.png")))
        QSKIP("the away icon is not in the resources yet");
    QVERIFY(!away.appIcon.isNull());
    QCOMPARE(imageOf(away.appIcon), imageOf(QIcon(QStringLiteral(":/icons/res/away.png"))));
    QCOMPARE(imageOf(util::get_file_icon(away.appPath)), imageOf(away.appIcon));
}

void TestUtil::fileIcon_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("icon");
    QTest::newRow("away path") << "korvi://idle"
                               << ":/icons/res/away.png";
    QTest::newRow("away path in capitals") << "KORVI://IDLE"
                                           << ":/icons/res/app.png";
    QTest::newRow("empty path") << ""
                                << ":/icons/res/app.png";
    QTest::newRow("nothing there") << "/nonexistent/korvi/app"
                                   << ":/icons/res/app.png";
}

void TestUtil::fileIcon()
{
    QFETCH(QString, path);
    QFETCH(QString, icon);
    if (!QFile::exists(QStringLiteral(":/icons/res/app.png")) || !QFile::exists(QStringLiteral(":/icons/res/away.png")))
        QSKIP("the icons are not in the resources yet");
    QCOMPARE(imageOf(util::get_file_icon(path)), imageOf(QIcon(icon)));
}

QTEST_MAIN(TestUtil)
#include "TestUtil.moc"
