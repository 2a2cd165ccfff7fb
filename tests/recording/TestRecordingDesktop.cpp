// test-env: desktop
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <map>
#include <memory>

#include "SqlRows.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "recording/Probes.h"

using TestSupport::sqlRows;

namespace {
const QString alpha = QStringLiteral("Korvi Alpha");
const QString beta = QStringLiteral("Korvi Beta");
} // namespace

// The real program records while the front window changes between two helper
// windows; afterwards its database holds those periods.
class TestRecordingDesktop : public QObject
{
    Q_OBJECT

private:
    QString helper;
    std::map<QString, std::unique_ptr<TestWindow>> helpers;

    // Starts a helper window and waits until it is mapped.
    bool startHelper(const QString& title)
    {
        auto& window = helpers[title];
        window = std::make_unique<TestWindow>();
        return window->start(title, QStringLiteral("KorviHelper"));
    }

    bool activate(const QString& title) { return helpers.at(title)->activate(); }

    static QList<QVariantMap> entries(const QString& file)
    {
        return sqlRows(file,
            QStringLiteral("SELECT e.*, a.path, a.name FROM entries e JOIN applications a "
                           "ON a.id = e.application_id ORDER BY e.id"));
    }

    static bool hasTitle(const QString& file, const QString& title, int count = 1)
    {
        int seen = 0;
        for (const QVariantMap& row : entries(file)) {
            seen += row.value("title").toString() == title;
        }
        return seen >= count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = TestSupport::desktopToolsMissing();
        if (!why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        helper = TestSupport::toolBinary(QStringLiteral("korvi-testwindow"));
        QVERIFY(startHelper(alpha));
        QVERIFY(startHelper(beta));
        QVERIFY(activate(alpha));
        if (!QTest::qWaitFor([] { return !macGetRunningApp().value(1).isEmpty(); }, 5000)) {
            QSKIP("the front-application probe finds no application here");
        }
    }

    void cleanupTestCase() { helpers.clear(); }

    void recordsSwitchesUntilTheEnd_data()
    {
        // How the program ends: the window closed, "E&xit" by its key, or a signal.
        QTest::addColumn<QString>("ending");
        QTest::newRow("window closed") << "close";
        QTest::newRow("Alt+X") << "exit";
        QTest::newRow("SIGTERM (logout, shutdown)") << "SIGTERM";
        QTest::newRow("SIGHUP (terminal gone)") << "SIGHUP";
        QTest::newRow("SIGINT (Ctrl+C)") << "SIGINT";
    }

    void recordsSwitchesUntilTheEnd()
    {
        QFETCH(QString, ending);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString dbFile = data.filePath(QStringLiteral("KorviDesk/korvidesk.sqlite"));
        // Nothing but loopback, which refuses: the test never reaches a real service.
        QVERIFY(TestSupport::writeOfflineSettings(data.filePath(QStringLiteral("KorviDesk"))));

        QProcess korvi;
        QVERIFY(TestSupport::startProgram(korvi, data.path()));
        // The tray icon's own small window may carry the same title for a moment.
        const QString korviWindow = TestSupport::findMainWindow(korvi.processId(), 15000);
        QVERIFY(!korviWindow.isEmpty());

        QVERIFY(activate(alpha));
        // Ticks are seen from outside only by the rows they write. The program's own
        // window, if a tick saw it, is written once a tick sees the first helper;
        // otherwise the first ticks open the first helper's period themselves. Under load
        // the first tick comes late, so wait long, but well short of the first checkpoint
        // (10 s), which would store the helper's period while it is still open.
        if (!QTest::qWaitFor([&] { return !entries(dbFile).isEmpty(); }, 6000)) {
            qInfo() << "the first ticks saw the first helper";
        }
        QVERIFY(activate(beta));
        QVERIFY(QTest::qWaitFor([&] { return hasTitle(dbFile, alpha); }, 10000));
        QVERIFY(activate(alpha));
        QVERIFY(QTest::qWaitFor([&] { return hasTitle(dbFile, beta); }, 10000));
        // A period of no time is not stored: the second visit lasts a second at least.
        const QDateTime betaEnd = QDateTime::fromString(
            entries(dbFile).last().value("end_time").toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QVERIFY(QTest::qWaitFor([&] { return QDateTime::currentDateTime() >= betaEnd.addSecs(2); }, 10000));

        // The open period of the second visit has lasted too short a time to be stored while open.
        QVERIFY(!hasTitle(dbFile, alpha, 2));
        if (ending == QLatin1String("exit")) {
            QVERIFY(TestWindow::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), korviWindow}));
            QVERIFY(TestWindow::xdotool(
                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+x")}));
        } else if (ending == QLatin1String("close")) {
            TestSupport::closeWithWindowManager(korviWindow.toUInt());
        } else {
            const int number = ending == QLatin1String("SIGTERM") ? SIGTERM
                : ending == QLatin1String("SIGHUP")               ? SIGHUP
                                                                  : SIGINT;
            QCOMPARE(::kill(pid_t(korvi.processId()), number), 0);
        }
        // A start-up still waiting for the network may hold the exit for a while.
        QVERIFY(korvi.waitForFinished(90000));
        QCOMPARE(korvi.exitStatus(), QProcess::NormalExit);
        QCOMPARE(korvi.exitCode(), 0);

        const QString helperPath = QFileInfo(helper).canonicalFilePath();
        const QRegularExpression timeText(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        QList<QVariantMap> ours;
        for (const QVariantMap& row : entries(dbFile)) {
            QVERIFY(timeText.match(row.value("start_time").toString()).hasMatch());
            QVERIFY(timeText.match(row.value("end_time").toString()).hasMatch());
            QVERIFY(row.value("start_time").toString() <= row.value("end_time").toString());
            for (const char* column : {"ext_task_id", "ext_entry_id", "ext_project_id", "ext_tasklist_id",
                     "ext_task_name", "ext_project_name", "ext_tasklist_name"}) {
                QVERIFY2(row.value(column).isNull(), column);
            }
            if (row.value("path").toString() == helperPath) {
                ours.append(row);
            }
        }
        // The helper left in front by the previous row may be seen by the first
        // tick, before the program's own window takes the focus.
        if (ours.size() == 4) {
            ours.removeFirst();
        }
        QCOMPARE(ours.size(), 3);
        QCOMPARE(ours.at(0).value("title").toString(), alpha);
        QCOMPARE(ours.at(1).value("title").toString(), beta);
        QCOMPARE(ours.at(2).value("title").toString(), alpha);
        QCOMPARE(ours.at(1).value("start_time"), ours.at(0).value("end_time"));
        QCOMPARE(ours.at(2).value("start_time"), ours.at(1).value("end_time"));
        QCOMPARE(ours.at(0).value("application_id"), ours.at(2).value("application_id"));
        QCOMPARE(ours.at(1).value("application_id"), ours.at(0).value("application_id"));
        QCOMPARE(
            sqlRows(dbFile, QStringLiteral("SELECT id FROM applications WHERE path = '%1'").arg(helperPath)).size(), 1);
    }
};

QTEST_MAIN(TestRecordingDesktop)
#include "TestRecordingDesktop.moc"
