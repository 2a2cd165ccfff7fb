#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "DayDatabase.h"
#include "TreeDump.h"
#include "core/Registry.h"
#include "core/TextFolding.h"
#include "core/util.h"
#include "views/TreeModel.h"

using TestSupport::dumpTree;

namespace {
const QDate day(2024, 3, 5);

struct Period
{
    int app;
    QString title;
    QString start;
    QString end;
};

struct App
{
    QString path;
    QString name;
};

const QList<App> apps {
    {"/usr/bin/editor", "Editor"},
    {"/usr/bin/redaktor", "Редактор"},
    {"/usr/bin/writer", "Schreibprogramm"},
};

// Each title has a total of its own, so a total names the titles that make it.
const QList<Period> periods {
    {0, "Заголовок письма", "2024-03-05 09:00:00", "2024-03-05 09:00:40"},
    {0, "Überarbeitung Kapitel 3", "2024-03-05 09:01:00", "2024-03-05 09:01:50"},
    {2, "ÜBERBLICK", "2024-03-05 09:02:00", "2024-03-05 09:03:00"},
    {0, "ΣΧΈΔΙΟ ΟΔΌΣ", "2024-03-05 09:04:00", "2024-03-05 09:05:10"},
    {1, "main.cpp", "2024-03-05 09:06:00", "2024-03-05 09:07:20"},
    {0, "Straße Report 100% done_x", "2024-03-05 09:08:00", "2024-03-05 09:09:30"},
    {2, "1000 done", "2024-03-05 09:10:00", "2024-03-05 09:11:40"},
    {0, "Заголовок письма", "2024-03-05 10:00:00", "2024-03-05 10:00:25"},
};

QDateTime at(const QString& text)
{
    return util::sql_to_datetime(text);
}
} // namespace

// The entry filter in every alphabet: the day's load, a period arriving live and
// a title's day total agree on which words match.
class TestEntryFilter : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DayDatabase> db;
    QList<int> appIds;

    void store()
    {
        for (const App& app : apps)
            appIds << db->addApp(app.path, app.name);
        for (const Period& period : periods)
            QVERIFY(db->addEntry(appIds.at(period.app), period.title, period.start, period.end) > 0);
    }

    QStringList reload(bool byHour, int hideUnder, const QString& filter)
    {
        TreeModel model(false);
        model.groupByHour = byHour;
        model.filter = filter;
        model.initTree(day, hideUnder);
        return dumpTree(model) << QStringLiteral("total %1").arg(model.getTotalTime());
    }

    static QStringList entryTitles(const QStringList& dump)
    {
        QStringList titles;
        for (const QString& line : dump) {
            if (line.trimmed().startsWith(QLatin1String("entry|")))
                titles << line.trimmed().section(QLatin1Char('|'), 1, 1);
        }
        titles.removeDuplicates();
        titles.sort();
        return titles;
    }

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "UTC"); }

    void init()
    {
        Registry::instance()->values.remove("IgnoredApps");
        appIds.clear();
        db = std::make_unique<DayDatabase>();
        QVERIFY(db->isOpen());
    }

    void cleanup() { db.reset(); }

    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("found");
        QTest::newRow("ASCII") << "main.cpp"
                               << "MAIN" << true;
        QTest::newRow("Cyrillic capital") << "Заголовок письма"
                                          << "заголовок" << true;
        QTest::newRow("Cyrillic word capitalised") << "заголовок"
                                                   << "ЗАГОЛОВОК" << true;
        QTest::newRow("German umlaut") << "Überarbeitung"
                                       << "überarbeitung" << true;
        QTest::newRow("Greek with tonos and final sigma") << "ΣΧΈΔΙΟ ΟΔΌΣ"
                                                          << "σχέδιο οδός" << true;
        QTest::newRow("Greek accent is a letter of its own") << "ΣΧΈΔΙΟ"
                                                             << "σχεδιο" << false;
        QTest::newRow("percent stands for any run") << "Report 100% done_x"
                                                    << "rep%done" << true;
        QTest::newRow("underscore stands for one character") << "1000 done"
                                                             << "do_e" << true;
        QTest::newRow("underscore is one character, not none") << "done"
                                                               << "do_ne" << false;
        QTest::newRow("underscore takes a character of another plane") << "a😀b"
                                                                       << "a_b" << true;
        QTest::newRow("absent") << "Überblick"
                                << "kapitel" << false;
        QTest::newRow("word longer than the text") << "ab"
                                                   << "abc" << false;
        QTest::newRow("empty text") << ""
                                    << "a" << false;
        QTest::newRow("only wildcards in an empty text") << ""
                                                         << "%" << true;
    }

    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(bool, found);
        QCOMPARE(TextFolding::matches(text, word), found);
        // The statements ask the connection, which must answer alike.
        QSqlQuery query;
        QVERIFY(query.prepare(QStringLiteral("SELECT filter_match( :text, :word )")));
        query.bindValue(QStringLiteral(":text"), text);
        query.bindValue(QStringLiteral(":word"), word);
        QVERIFY2(query.exec() && query.next(), qPrintable(query.lastError().text()));
        QCOMPARE(query.value(0).toBool(), found);
    }

    void aNullColumnMatchesNothing()
    {
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("SELECT filter_match( NULL, '%' ), filter_match( 'a', NULL )")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 0);
        QCOMPARE(query.value(1).toInt(), 0);
    }

    void everyAlphabet_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("ASCII capitals") << "MAIN" << QStringList {"main.cpp"};
        QTest::newRow("Cyrillic title") << "заголовок" << QStringList {"Заголовок письма"};
        QTest::newRow("Cyrillic application name") << "редактор" << QStringList {"main.cpp"};
        QTest::newRow("German title") << "überarbeitung" << QStringList {"Überarbeitung Kapitel 3"};
        QTest::newRow("German, two titles") << "über" << QStringList {"Überarbeitung Kapitel 3", "ÜBERBLICK"};
        QTest::newRow("German application name and title") << "SCHREIB überblick" << QStringList {"ÜBERBLICK"};
        QTest::newRow("Greek") << "σχέδιο" << QStringList {"ΣΧΈΔΙΟ ΟΔΌΣ"};
        QTest::newRow("Greek final sigma") << "\"σχέδιο οδός\"" << QStringList {"ΣΧΈΔΙΟ ΟΔΌΣ"};
        QTest::newRow("percent as wildcard") << "0%d" << QStringList {"1000 done", "Straße Report 100% done_x"};
        QTest::newRow("underscore as wildcard") << "do_e" << QStringList {"1000 done", "Straße Report 100% done_x"};
        QTest::newRow("underscore matches itself too") << "e_x" << QStringList {"Straße Report 100% done_x"};
        QTest::newRow("no match") << "капитель" << QStringList();
    }

    // Every period recorded while the filtered day is shown: the live tree is what a reload shows.
    void everyAlphabet()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, titles);
        titles.sort();
        for (const bool byHour : {false, true}) {
            for (const int hideUnder : {0, 45}) {
                const QString when = QStringLiteral("by hour %1, threshold %2").arg(byHour).arg(hideUnder);
                // The old connection goes before the new one takes the default name.
                db.reset();
                db = std::make_unique<DayDatabase>();
                appIds.clear();
                QVERIFY(db->isOpen());
                for (const App& app : apps)
                    appIds << db->addApp(app.path, app.name);
                TreeModel live(false);
                live.groupByHour = byHour;
                live.filter = filter;
                live.initTree(day, hideUnder);
                for (const Period& period : periods) {
                    const int id = db->addEntry(appIds.at(period.app), period.title, period.start, period.end);
                    const App& app = apps.at(period.app);
                    live.addTime(at(period.start), at(period.end),
                        AppStruct {app.path, app.name, period.title, QIcon()}, appIds.at(period.app), id);
                }
                const QStringList reloaded = reload(byHour, hideUnder, filter);
                QCOMPARE(dumpTree(live) << QStringLiteral("total %1").arg(live.getTotalTime()), reloaded);
                if (hideUnder == 0)
                    QVERIFY2(
                        entryTitles(reloaded) == titles, qPrintable(when + ": " + entryTitles(reloaded).join('/')));
            }
        }
    }

    void totalForTitleFollowsTheFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("seconds");
        QTest::newRow("Cyrillic, whole day of the title") << "ЗАГОЛОВОК" << 0 << 65;
        QTest::newRow("German") << "ÜBERBLICK" << 2 << 60;
        QTest::newRow("Greek") << "οδός" << 3 << 70;
        QTest::newRow("by application name") << "редактор" << 4 << 80;
        QTest::newRow("underscore as wildcard") << "do_e" << 6 << 100;
        QTest::newRow("filtered out") << "überblick" << 0 << 0;
        QTest::newRow("no filter") << "" << 5 << 90;
    }

    void totalForTitleFollowsTheFilter()
    {
        QFETCH(QString, filter);
        QFETCH(int, period);
        QFETCH(int, seconds);
        store();
        TreeModel model(false);
        model.filter = filter;
        const Period& p = periods.at(period);
        QCOMPARE(model.getTotalTimeForTitle(day, p.title, appIds.at(p.app), false), seconds);
    }

    // A connection without the function still loads an unfiltered day; a filtered one fails with a warning.
    void aConnectionWithoutTheFunction()
    {
        db.reset();
        QTemporaryDir dir;
        {
            QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
            plain.setDatabaseName(dir.filePath(QStringLiteral("plain.sqlite")));
            QVERIFY(plain.open());
            QSqlQuery query;
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, title "
                                              "VARCHAR(255), application_id INTEGER NOT NULL, start_time DATETIME, "
                                              "end_time DATETIME, ext_task_id INTEGER, ext_entry_id INTEGER, "
                                              "ext_project_id INTEGER, ext_tasklist_id INTEGER, ext_task_name "
                                              "VARCHAR, ext_project_name VARCHAR, ext_tasklist_name VARCHAR)")));
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE applications (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                              "path VARCHAR(255), name VARCHAR(255))")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO applications (path, name) VALUES ('/usr/bin/e', 'E')")));
            QVERIFY(
                query.exec(QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) "
                                          "VALUES ('Заголовок', 1, '2024-03-05 09:00:00', '2024-03-05 09:00:30')")));
            TreeModel model(false);
            model.initTree(day, 0);
            QCOMPARE(model.getTotalTime(), 30);
            model.filter = QStringLiteral("заголовок");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("query error: .*filter_match"));
            model.refreshTree();
            QCOMPARE(model.rowCount(), 0);
            QCOMPARE(model.getTotalTime(), 0);
            plain.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("filter_match: not an open SQLite connection"));
        QVERIFY(!TextFolding::install(QSqlDatabase()));
        db = std::make_unique<DayDatabase>();
    }
};

QTEST_MAIN(TestEntryFilter)
#include "TestEntryFilter.moc"
