// test-env: desktop
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

#include "SqlRows.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "recording/Probes.h"

using TestSupport::sqlRows;

namespace {

// Titles xterm sets as compound text (no _NET_WM_NAME), and one it sets as Latin-1.
const char* const titles[] = {u8"Ελληνικό κείμενο", u8"Отчёт за квартал", u8"تقرير الربع", u8"דוח רבעוני",
    u8"季度报告 日本語 한국어", u8"Report draft — Q4", u8"Café crème"};

// One real xterm with a title, in a UTF-8 locale as its users run it.
class Xterm
{
public:
    ~Xterm()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    bool start(const QString& title, const QString& wmClass)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        // Its fonts are not all there on a bare desktop; it says so and runs all the same.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("xterm"),
            {QStringLiteral("-class"), wmClass, QStringLiteral("-T"), title, QStringLiteral("-e"),
                QStringLiteral("sleep"), QStringLiteral("600")});
        if (!m_process.waitForStarted(5000))
            return false;
        // Found before the window manager has mapped it, the window would take the focus from a
        // later row when it comes up: it is ready once it is visible and has been made active.
        const auto visible = [&] {
            return TestWindow::xdotool(
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), wmClass},
                       &m_window)
                && !m_window.isEmpty();
        };
        return QTest::qWaitFor(visible, 10000) && activate();
    }

    bool activate() const
    {
        return TestWindow::xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window.section(QLatin1Char('\n'), 0, 0)});
    }

private:
    QProcess m_process;
    QString m_window;
};

} // namespace

// Titles in every script reach the probe and the database exactly as the window was given them.
class TestXtermTitles : public QObject
{
    Q_OBJECT

private:
    std::vector<std::unique_ptr<Xterm>> m_terms;

    static QList<QVariantMap> storedTitles(const QString& file)
    {
        return sqlRows(file,
            QStringLiteral("SELECT hex(CAST(e.title AS BLOB)) AS bytes FROM entries e JOIN applications a "
                           "ON a.id = e.application_id WHERE a.path LIKE '%xterm' ORDER BY e.id"));
    }

    static bool stored(const QString& file, const QString& title)
    {
        const QString hex = QString::fromLatin1(title.toUtf8().toHex().toUpper());
        for (const QVariantMap& row : storedTitles(file)) {
            if (row.value(QStringLiteral("bytes")).toString() == hex)
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
            QSKIP("xterm is not installed");
        const QString why = TestSupport::desktopToolsMissing();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        for (const char* title : titles) {
            m_terms.push_back(std::make_unique<Xterm>());
            QVERIFY(m_terms.back()->start(QString::fromUtf8(title), QStringLiteral("KorviTerm%1").arg(m_terms.size())));
        }
    }

    void cleanupTestCase() { m_terms.clear(); }

    void probeReadsTheTitle_data()
    {
        QTest::addColumn<int>("index");
        const char* const names[]
            = {"Greek", "Cyrillic", "Arabic", "Hebrew", "Chinese, Japanese, Korean", "em dash", "Latin-1"};
        for (int i = 0; i < int(std::size(titles)); ++i)
            QTest::newRow(names[i]) << i;
    }

    void probeReadsTheTitle()
    {
        QFETCH(int, index);
        QVERIFY(m_terms.at(index)->activate());
        const QByteArray wanted = QByteArray(titles[index]);
        QTRY_COMPARE(macGetRunningApp().at(2).toUtf8(), wanted);
    }

    // The real program records each xterm in turn; every row holds the title's own bytes.
    void programStoresTheTitle()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString dbFile = data.filePath(QStringLiteral("KorviDesk/korvidesk.sqlite"));
        QVERIFY(TestSupport::writeOfflineSettings(data.filePath(QStringLiteral("KorviDesk"))));
        QProcess korvi;
        QVERIFY(TestSupport::startProgram(korvi, data.path()));
        QVERIFY(!TestSupport::findMainWindow(korvi.processId(), 15000).isEmpty());

        // Each window stays in front for two seconds at least, so that the ticks see it and its
        // period is not one of no time; its row is written when the next one comes in front. The
        // first window's row may come from its second visit, which lasts until the end.
        const auto visit = [](const Xterm& term) {
            const QDateTime since = QDateTime::currentDateTime();
            return term.activate()
                && QTest::qWaitFor([&] { return QDateTime::currentDateTime() >= since.addSecs(2); }, 10000);
        };
        for (size_t i = 0; i < m_terms.size(); ++i) {
            QVERIFY(visit(*m_terms.at(i)));
            if (i > 1)
                QVERIFY2(QTest::qWaitFor([&] { return stored(dbFile, QString::fromUtf8(titles[i - 1])); }, 15000),
                    titles[i - 1]);
        }
        QVERIFY(visit(*m_terms.front()));
        QVERIFY(QTest::qWaitFor([&] { return stored(dbFile, QString::fromUtf8(titles[m_terms.size() - 1])); }, 15000));
        QCOMPARE(::kill(pid_t(korvi.processId()), SIGTERM), 0);
        QVERIFY(korvi.waitForFinished(90000));
        QCOMPARE(korvi.exitCode(), 0);

        QStringList wanted;
        for (const char* title : titles)
            wanted << QString::fromLatin1(QByteArray(title).toHex().toUpper());
        QStringList seen;
        for (const QVariantMap& row : storedTitles(dbFile)) {
            const QString bytes = row.value(QStringLiteral("bytes")).toString();
            QVERIFY2(wanted.contains(bytes), qPrintable(QString::fromUtf8(QByteArray::fromHex(bytes.toLatin1()))));
            seen << bytes;
        }
        for (const QString& bytes : wanted)
            QVERIFY2(seen.contains(bytes), qPrintable(QString::fromUtf8(QByteArray::fromHex(bytes.toLatin1()))));
    }
};

QTEST_MAIN(TestXtermTitles)
#include "TestXtermTitles.moc"
