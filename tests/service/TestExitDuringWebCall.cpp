#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSqlQuery>
#include <QStatusBar>
#include <QtTest>

#include <csignal>
#include <memory>

#include "BookingWindow.h"
#include "DialogAnswerer.h"
#include "KorviServiceFixture.h"
#include "MessageBoxes.h"
#include "MessageCapture.h"
#include "ProjectsXml.h"
#include "RecordingRig.h"
#include "TestSupport.h"
#include "app/ExitSignals.h"
#include "app/KorviApp.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"
#include "service/AddTaskDialog.h"
#include "service/AddTaskListDialog.h"
#include "service/ApiRequest.h"
#include "service/ProjectsTree.h"

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QMap<QString, QVariant>& values()
{
    return Registry::instance()->values;
}
} // namespace

// Whichever way the program is told to end while a call that changes the
// service waits for its reply, it ends only after the reply has come and its
// outcome is stored, so the service and the database agree afterwards.
class TestExitDuringWebCall : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KorviServiceFixture> korvi;
    std::unique_ptr<RecordingRig> rig;
    int entryId = 0;

    static int addEntry(const QDateTime& from, int seconds)
    {
        return TestSupport::addEntry(QStringLiteral("Report"), from, seconds);
    }
    static QVariant linkOf(int id) { return TestSupport::linkOf(id); }
    // A service entry of the demo user over `from` for `seconds`, with the row linked to it.
    int linkToRemote(int row, const QDateTime& from, int seconds)
    {
        QJsonObject data = korvi->state();
        QJsonArray entries = data["entries"].toArray();
        entries.append(QJsonObject {{"id", 900}, {"user_id", 5}, {"task_id", 500},
            {"date", from.date().toString(Qt::ISODate)}, {"duration", seconds}, {"start", from.toString(kTimeFormat)},
            {"end", from.addSecs(seconds).toString(kTimeFormat)}, {"description", QString()}});
        data["entries"] = entries;
        korvi->load(data);
        QSqlQuery query;
        query.prepare(QStringLiteral("UPDATE entries SET ext_entry_id = 900, ext_task_id = 500, ext_project_id = 42, "
                                     "ext_tasklist_id = 100 WHERE id = :id"));
        query.bindValue(QStringLiteral(":id"), row);
        return query.exec() ? 900 : 0;
    }
    QJsonObject remoteEntry(int id) const
    {
        for (const QJsonValue entry : korvi->state()["entries"].toArray()) {
            if (entry.toObject()["id"].toInt() == id)
                return entry.toObject();
        }
        return QJsonObject();
    }
    QJsonObject remoteTask(int id) const
    {
        for (const QJsonValue task : korvi->state()["tasks"].toArray()) {
            if (task.toObject()["id"].toInt() == id)
                return task.toObject();
        }
        return QJsonObject();
    }
    ProjectsTree* tree() const { return rig->window->findChild<ProjectsTree*>(QStringLiteral("projects")); }

    // A signal is handled once per process: such a row runs in a process of its own.
    // True when this is the parent, which has run the row in a child by then.
    static bool ranInChild(const char* function)
    {
        if (!qEnvironmentVariableIsEmpty("KORVI_EXIT_CHILD"))
            return false;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVI_EXIT_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            {QLatin1String(function) + QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag())});
        const bool finished = child.waitForFinished(60000);
        const QByteArray told = childEnd(child, finished) + ": " + childFailure(child.readAll());
        [&] {
            QVERIFY2(finished, told.constData());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, told.constData());
        }();
        return true;
    }
    // How a child run ended, in the parent's failure message.
    static QByteArray childEnd(const QProcess& child, bool finished)
    {
        if (!finished)
            return QByteArrayLiteral("still running");
        if (child.exitStatus() == QProcess::CrashExit)
            return QByteArrayLiteral("crashed");
        return "exit code " + QByteArray::number(child.exitCode());
    }
    // The child's own failure and where it is; a message longer than a line or two is cut short.
    static QByteArray childFailure(const QByteArray& output)
    {
        const qsizetype failed = output.indexOf("FAIL!");
        return failed < 0 ? output.right(600) : output.mid(failed, 600);
    }

    // How the program is told to end, as the desktop and the user tell it.
    std::function<void()> ender(const QString& way, std::unique_ptr<ExitSignals>& exitSignals)
    {
        if (way == QLatin1String("Exit"))
            return [this] { QMetaObject::invokeMethod(rig->window.get(), "on_actionExit_triggered"); };
        if (way == QLatin1String("close"))
            return [this] { rig->window->close(); };
        if (!ExitSignals::installHandlers())
            return {};
        exitSignals = std::make_unique<ExitSignals>();
        KorviApp::endOnRequests(*exitSignals, rig->window.get());
        return [] { raise(SIGTERM); };
    }

    // Runs the program's event loop: `start` begins the change, `end` asks for
    // the end once the service holds the call. True when the loop ended by the
    // program's own quit; `waitText` and `waitCursor` are what the window showed then.
    bool runAndEnd(const std::function<void()>& start, const std::function<void()>& end, const QString& method,
        QString* waitText, int* waitCursor)
    {
        QTimer watch;
        QTimer look;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!method.isEmpty() && korvi->requests(method).isEmpty())
                return;
            watch.stop();
            end();
            look.start(5);
        });
        // A signal reaches the window a little later, through its socket.
        connect(&look, &QTimer::timeout, this, [&] {
            if (!QApplication::overrideCursor())
                return;
            look.stop();
            *waitText = rig->window->statusBar()->currentMessage();
            *waitCursor = int(QApplication::overrideCursor()->shape());
        });
        watch.start(5);
        return runProgram(start) == 0;
    }

    // Runs the program's event loop from `start` on; 0 when the program itself
    // quit it, 99 when it was still running after 30 s.
    int runProgram(const std::function<void()>& start)
    {
        QTimer::singleShot(0, this, start);
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        safety.start(30000);
        return QCoreApplication::exec();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(TestSupport::openForBooking(korvi, rig));
        QVERIFY(korvi->loadProjects(rig->window.get()));
        QVERIFY(TestSupport::projectsRow(*tree(), "task", "500"));
        entryId = addEntry(QDateTime(QDate::currentDate(), QTime(0, 0, 10)), 600);
        QVERIFY(entryId > 0);
        korvi->service().clearRequests();
    }

    void cleanup()
    {
        rig.reset();
        korvi.reset();
    }

    void endsAfterTheChange_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("way");
        const QStringList calls {"addBulk", "update", "delete", "tasks.add", "tasklists.add", "tasks.update", "rules"};
        for (const QString& call : calls) {
            for (const QString way : {"Exit", "close", "SIGTERM"})
                QTest::newRow(qPrintable(call + QLatin1Char(' ') + way)) << call << way;
        }
    }

    void endsAfterTheChange()
    {
        QFETCH(QString, call);
        QFETCH(QString, way);
        if (way == QLatin1String("SIGTERM") && ranInChild("endsAfterTheChange"))
            return;

        const QDateTime from(QDate::currentDate(), QTime(0, 0, 10));
        std::function<void()> start;
        QString method;
        std::unique_ptr<DialogAnswerer<AddTaskDialog>> taskAnswer;
        std::unique_ptr<DialogAnswerer<AddTaskListDialog>> listAnswer;
        std::unique_ptr<DialogAnswerer<QMessageBox>> yes;
        if (call == QLatin1String("addBulk")) {
            method = QStringLiteral("korvi.entries.addBulk");
            start = [this] {
                QMetaObject::invokeMethod(rig->window.get(), "connectEntriesWithTask",
                    Q_ARG(QStringList, {QString::number(entryId)}), Q_ARG(QString, QStringLiteral("500")),
                    Q_ARG(QString, QString()));
            };
        } else if (call == QLatin1String("update") || call == QLatin1String("delete")) {
            method = QStringLiteral("korvi.entries.") + call;
            QCOMPARE(linkToRemote(entryId, from, call == QLatin1String("update") ? 3600 : 600), 900);
            start = [this] {
                QMetaObject::invokeMethod(
                    rig->window.get(), "unlinkEntries", Q_ARG(QStringList, {QString::number(entryId)}));
            };
        } else if (call == QLatin1String("tasks.add")) {
            method = QStringLiteral("korvi.tasks.add");
            TestSupport::projectsRow(*tree(), "tasklist", "100")->setSelected(true);
            taskAnswer = std::make_unique<DialogAnswerer<AddTaskDialog>>([](AddTaskDialog* dialog) {
                dialog->findChild<QLineEdit*>("editTaskName")->setText(QStringLiteral("Late task"));
            });
            start = [this] { tree()->onMenuAddTask(); };
        } else if (call == QLatin1String("tasklists.add")) {
            method = QStringLiteral("korvi.tasklists.add");
            TestSupport::projectsRow(*tree(), "project", "42")->setSelected(true);
            listAnswer = std::make_unique<DialogAnswerer<AddTaskListDialog>>([](AddTaskListDialog* dialog) {
                dialog->findChild<QLineEdit*>("editTaskListName")->setText(QStringLiteral("Late list"));
            });
            start = [this] { tree()->onMenuAddTaskList(); };
        } else if (call == QLatin1String("tasks.update")) {
            method = QStringLiteral("korvi.tasks.update");
            TestSupport::projectsRow(*tree(), "task", "502")->setSelected(true);
            yes = std::make_unique<DialogAnswerer<QMessageBox>>();
            start = [this] { tree()->onMenuComplete(); };
        } else {
            method = QStringLiteral("korvi.entries.addBulk");
            QVERIFY(MainWindow::addDbRule(QStringLiteral("All"), {1}, QStringLiteral("and"), QString(),
                QStringLiteral("always"), QDate(), QDate(), 42, 500));
            start = [this] { rig->window->applyRules(QDate::currentDate(), QDate::currentDate()); };
        }
        korvi->service().delay(method, 1500);

        std::unique_ptr<ExitSignals> exitSignals;
        const std::function<void()> end = ender(way, exitSignals);
        QVERIFY(end);

        MessageCapture log;
        QString waitText;
        int waitCursor = -1;
        QVERIFY(runAndEnd(start, end, method, &waitText, &waitCursor));
        QCOMPARE(korvi->requests(method).size(), 1);
        QVERIFY(!log.contains(QStringLiteral("request ended before its reply")));
        QCOMPARE(waitText, QStringLiteral("Waiting for Korvi to answer before exiting..."));
        QCOMPARE(waitCursor, int(Qt::BusyCursor));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!rig->window->isVisible());

        // The service and the database agree.
        const QJsonArray entries = korvi->state()["entries"].toArray();
        if (call == QLatin1String("addBulk") || call == QLatin1String("rules")) {
            QCOMPARE(entries.size(), 1);
            QCOMPARE(linkOf(entryId).toInt(), entries.first().toObject()["id"].toInt());
        } else if (call == QLatin1String("update")) {
            QVERIFY(linkOf(entryId).isNull());
            QCOMPARE(remoteEntry(900)["end"].toString(), from.addSecs(3000).toString(kTimeFormat));
        } else if (call == QLatin1String("delete")) {
            QVERIFY(linkOf(entryId).isNull());
            QVERIFY(remoteEntry(900).isEmpty());
        } else if (call == QLatin1String("tasks.add")) {
            const QJsonObject task = korvi->state()["tasks"].toArray().last().toObject();
            QCOMPARE(task["name"].toString(), QStringLiteral("Late task"));
            QVERIFY(values()["mapTaskNames"].toMap().contains(QString::number(task["id"].toInt())));
        } else if (call == QLatin1String("tasklists.add")) {
            const QJsonObject list = korvi->state()["task_lists"].toArray().last().toObject();
            QCOMPARE(list["name"].toString(), QStringLiteral("Late list"));
            QVERIFY(values()["mapTasklistNames"].toMap().contains(QString::number(list["id"].toInt())));
        } else {
            QVERIFY(remoteTask(502)["complete"].toBool());
            QVERIFY(!TestSupport::projectsRow(*tree(), "task", "502"));
        }
    }

    // A booking whose answer is lost while the program ends shows no box then; its rows are
    // marked, and the next start tells of them once.
    void lostAnswerAtExitIsToldAtTheNextStart_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("time-out") << int(KorviService::Failure::None);
        QTest::newRow("not xml") << int(KorviService::Failure::Garbage);
        QTest::newRow("cut short") << int(KorviService::Failure::TruncatedXml);
    }
    void lostAnswerAtExitIsToldAtTheNextStart()
    {
        QFETCH(int, mode);
        const QString method = QStringLiteral("korvi.entries.addBulk");
        if (mode == int(KorviService::Failure::None)) {
            ApiRequest::setDefaultTimeout(1000);
            korvi->service().delay(method, 5000);
        } else {
            korvi->service().fail(method, KorviService::Failure(mode), 1);
        }
        const auto start = [this] {
            QMetaObject::invokeMethod(rig->window.get(), "connectEntriesWithTask",
                Q_ARG(QStringList, {QString::number(entryId)}), Q_ARG(QString, QStringLiteral("500")),
                Q_ARG(QString, QString()));
        };
        // Exit is asked for as the service takes the call, before its answer is read.
        connect(&korvi->service(), &KorviService::requestHandled, this, [this, &method](const QString& handled) {
            if (handled == method)
                QMetaObject::invokeMethod(rig->window.get(), "on_actionExit_triggered");
        });
        QStringList seen;
        QTimer refuser;
        connect(&refuser, &QTimer::timeout, this, [&seen] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (auto* box = qobject_cast<QMessageBox*>(dialog))
                    seen << box->windowTitle() + QLatin1Char('|') + box->text();
                dialog->reject();
            }
        });
        refuser.start(10);
        QString waitText;
        int waitCursor = -1;
        const bool ended = runAndEnd(
            start, [] {}, method, &waitText, &waitCursor);
        disconnect(&korvi->service(), &KorviService::requestHandled, this, nullptr);
        ApiRequest::setDefaultTimeout(20000);
        QVERIFY(ended);
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QLatin1Char('\n'))));
        QVERIFY(linkOf(entryId).isNull());
        QCOMPARE(korvi->requests(method).size(), 1);
        const auto told = [this] {
            QSqlQuery query;
            query.prepare(QStringLiteral("SELECT told FROM unconfirmed_bookings WHERE entry_id = :id"));
            query.bindValue(QStringLiteral(":id"), entryId);
            return query.exec() && query.next() ? query.value(0) : QVariant();
        };
        QCOMPARE(told(), QVariant(0));

        for (int opening = 0; opening < 2; ++opening) {
            rig->closeWindow();
            rig->openWindow();
            QTRY_VERIFY(!rig->window->statusBar()->currentMessage().isEmpty());
            QTest::qWait(50);
            // Said at the first start after, and only then.
            QCOMPARE(seen.size(), 1);
        }
        QVERIFY2(seen.first().startsWith(QStringLiteral("Time may already be at Korvi|")), qPrintable(seen.first()));
        QVERIFY2(seen.first().contains(QStringLiteral("\"Mockups\"")), qPrintable(seen.first()));
        QVERIFY2(seen.first().contains(QDate::currentDate().toString(Qt::ISODate)), qPrintable(seen.first()));
        QCOMPARE(told(), QVariant(1));
        QVERIFY(linkOf(entryId).isNull());
    }

    // A box that tells how a change ended holds neither the change nor the
    // end: the answer is in, so the end closes the box and goes on at once,
    // with nothing booked and the rows unbooked, as the box says.
    void endsWithTheBoxOpen_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("way");
        for (const QString box : {"api error", "network error", "time-out"}) {
            // A window blocked by a modal box takes no close; the desktop's end comes as a signal.
            for (const QString way : {"Exit", "SIGTERM"})
                QTest::newRow(qPrintable(QStringLiteral("addBulk ") + box + QLatin1Char(' ') + way))
                    << "addBulk" << box << way;
            QTest::newRow(qPrintable(QStringLiteral("rules ") + box + QStringLiteral(" Exit")))
                << "rules" << box << "Exit";
            QTest::newRow(qPrintable(QStringLiteral("tasks.add ") + box + QStringLiteral(" SIGTERM")))
                << "tasks.add" << box << "SIGTERM";
        }
        // A box of the booking's own, shown after the request's answer came.
        QTest::newRow("rules unreadable answer Exit") << "rules"
                                                      << "unreadable"
                                                      << "Exit";
    }

    void endsWithTheBoxOpen()
    {
        QFETCH(QString, call);
        QFETCH(QString, box);
        QFETCH(QString, way);
        if (way == QLatin1String("SIGTERM") && ranInChild("endsWithTheBoxOpen"))
            return;

        const QString method = call == QLatin1String("tasks.add") ? QStringLiteral("korvi.tasks.add")
                                                                  : QStringLiteral("korvi.entries.addBulk");
        if (box == QLatin1String("api error")) {
            korvi->service().failWithApiError(method, QStringLiteral("999"), QStringLiteral("Not today"));
        } else if (box == QLatin1String("network error")) {
            korvi->service().fail(method, KorviService::Failure::Http500);
        } else if (box == QLatin1String("time-out")) {
            ApiRequest::setDefaultTimeout(300);
            korvi->service().fail(method, KorviService::Failure::NoReply);
        } else {
            korvi->service().fail(method, KorviService::Failure::Garbage);
        }
        std::function<void()> start;
        std::unique_ptr<DialogAnswerer<AddTaskDialog>> taskAnswer;
        if (call == QLatin1String("addBulk")) {
            start = [this] {
                QMetaObject::invokeMethod(rig->window.get(), "connectEntriesWithTask",
                    Q_ARG(QStringList, {QString::number(entryId)}), Q_ARG(QString, QStringLiteral("500")),
                    Q_ARG(QString, QString()));
            };
        } else if (call == QLatin1String("rules")) {
            QVERIFY(MainWindow::addDbRule(QStringLiteral("All"), {1}, QStringLiteral("and"), QString(),
                QStringLiteral("always"), QDate(), QDate(), 42, 500));
            start = [this] { rig->window->applyRules(QDate::currentDate(), QDate::currentDate()); };
        } else {
            TestSupport::projectsRow(*tree(), "tasklist", "100")->setSelected(true);
            taskAnswer = std::make_unique<DialogAnswerer<AddTaskDialog>>([](AddTaskDialog* dialog) {
                dialog->findChild<QLineEdit*>("editTaskName")->setText(QStringLiteral("Late task"));
            });
            start = [this] { tree()->onMenuAddTask(); };
        }
        std::unique_ptr<ExitSignals> exitSignals;
        const std::function<void()> end = ender(way, exitSignals);
        QVERIFY(end);

        // Nobody closes the box: only the end may.
        QString shownTitle;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (shownTitle.isEmpty()) {
                if (QMessageBox* shown = TestSupport::shownMessageBox()) {
                    shownTitle = shown->windowTitle();
                    end();
                }
            }
        });
        // Every text the status bar shows, however briefly, until the window closes.
        QStringList waitTexts;
        connect(rig->window->statusBar(), &QStatusBar::messageChanged, &watch, [&waitTexts](const QString& text) {
            if (text.startsWith(QStringLiteral("Waiting for Korvi")))
                waitTexts << text;
        });
        watch.start(5);
        const int status = runProgram(start);
        ApiRequest::setDefaultTimeout(20000);
        QVERIFY2(!shownTitle.isEmpty(), "no box was shown");
        QCOMPARE(status, 0);
        QVERIFY(!TestSupport::shownMessageBox());
        QVERIFY(!rig->window->isVisible());
        // The service had answered: nothing was waited for.
        QVERIFY(waitTexts.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(korvi->requests(method).size(), 1);
        QVERIFY(korvi->state()["entries"].toArray().isEmpty());
        QVERIFY(linkOf(entryId).isNull());
        if (call == QLatin1String("tasks.add"))
            QVERIFY(!values()["mapTaskNames"].toMap().values().contains(QStringLiteral("Late task")));
    }

    // The question about a booking Korvi refused is closed by the end as well;
    // nobody answered it, so the rows stay linked and the next unlink asks again.
    void endsWithTheRefusalQuestionOpen_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Exit") << "Exit";
        QTest::newRow("SIGTERM") << "SIGTERM";
    }
    void endsWithTheRefusalQuestionOpen()
    {
        QFETCH(QString, way);
        if (way == QLatin1String("SIGTERM") && ranInChild("endsWithTheRefusalQuestionOpen"))
            return;
        const QDateTime from(QDate::currentDate(), QTime(0, 0, 10));
        QCOMPARE(linkToRemote(entryId, from, 600), 900);
        korvi->service().failWithApiError(
            QStringLiteral("korvi.entries.getInfo"), QStringLiteral("E-4711"), QStringLiteral("Booking archived"));
        std::unique_ptr<ExitSignals> exitSignals;
        const std::function<void()> end = ender(way, exitSignals);
        QVERIFY(end);
        QString question;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            QMessageBox* shown = TestSupport::shownMessageBox();
            if (question.isEmpty() && shown) {
                question = shown->windowTitle();
                end();
            }
        });
        watch.start(5);
        QCOMPARE(runProgram([this] {
            QMetaObject::invokeMethod(
                rig->window.get(), "unlinkEntries", Q_ARG(QStringList, {QString::number(entryId)}));
        }),
            0);
        QCOMPARE(question, QStringLiteral("Confirm unlink"));
        QVERIFY(!TestSupport::shownMessageBox());
        QCOMPARE(linkOf(entryId).toInt(), 900);
        QVERIFY(korvi->requests(QStringLiteral("korvi.entries.delete")).isEmpty());
    }

    // While the program waits for a change to end, no further change starts:
    // a booking or a task edit asked for then is refused with the waiting text.
    void changesAskedForWhileEndingAreRefused_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("method");
        QTest::newRow("booking") << "booking"
                                 << "korvi.entries.addBulk";
        QTest::newRow("rules") << "rules"
                               << "korvi.entries.addBulk";
        QTest::newRow("new task") << "tasks.add"
                                  << "korvi.tasks.add";
        QTest::newRow("new task list") << "tasklists.add"
                                       << "korvi.tasklists.add";
        QTest::newRow("task completed") << "tasks.update"
                                        << "korvi.tasks.update";
    }

    void changesAskedForWhileEndingAreRefused()
    {
        QFETCH(QString, call);
        QFETCH(QString, method);
        const int other = addEntry(QDateTime(QDate::currentDate(), QTime(1, 0, 0)), 300);
        QVERIFY(other > 0);
        std::unique_ptr<DialogAnswerer<AddTaskDialog>> taskAnswer;
        std::unique_ptr<DialogAnswerer<AddTaskListDialog>> listAnswer;
        std::unique_ptr<DialogAnswerer<QMessageBox>> yes;
        std::function<void()> ask;
        if (call == QLatin1String("booking")) {
            ask = [this, other] {
                QMetaObject::invokeMethod(rig->window.get(), "connectEntriesWithTask",
                    Q_ARG(QStringList, {QString::number(other)}), Q_ARG(QString, QStringLiteral("500")),
                    Q_ARG(QString, QString()));
            };
        } else if (call == QLatin1String("rules")) {
            QVERIFY(MainWindow::addDbRule(QStringLiteral("All"), {1}, QStringLiteral("and"), QString(),
                QStringLiteral("always"), QDate(), QDate(), 42, 500));
            ask = [this] { rig->window->applyRules(QDate::currentDate(), QDate::currentDate()); };
        } else if (call == QLatin1String("tasks.add")) {
            TestSupport::projectsRow(*tree(), "tasklist", "100")->setSelected(true);
            taskAnswer = std::make_unique<DialogAnswerer<AddTaskDialog>>([](AddTaskDialog* dialog) {
                dialog->findChild<QLineEdit*>("editTaskName")->setText(QStringLiteral("Late task"));
            });
            ask = [this] { tree()->onMenuAddTask(); };
        } else if (call == QLatin1String("tasklists.add")) {
            TestSupport::projectsRow(*tree(), "project", "42")->setSelected(true);
            listAnswer = std::make_unique<DialogAnswerer<AddTaskListDialog>>([](AddTaskListDialog* dialog) {
                dialog->findChild<QLineEdit*>("editTaskListName")->setText(QStringLiteral("Late list"));
            });
            ask = [this] { tree()->onMenuAddTaskList(); };
        } else {
            TestSupport::projectsRow(*tree(), "task", "502")->setSelected(true);
            yes = std::make_unique<DialogAnswerer<QMessageBox>>();
            ask = [this] { tree()->onMenuComplete(); };
        }
        korvi->service().delay(QStringLiteral("korvi.entries.addBulk"), 1500);
        const QList<KorviService::Request> before = korvi->requests(method);

        // The booking of the first entry waits for its answer, the end for the booking.
        QString refusedWith;
        bool asked = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (korvi->requests(QStringLiteral("korvi.entries.addBulk")).isEmpty() || asked)
                return;
            asked = true;
            QMetaObject::invokeMethod(rig->window.get(), "on_actionExit_triggered");
            rig->window->statusBar()->clearMessage();
            ask();
            refusedWith = rig->window->statusBar()->currentMessage();
        });
        watch.start(5);
        QCOMPARE(runProgram([this] {
            QMetaObject::invokeMethod(rig->window.get(), "connectEntriesWithTask",
                Q_ARG(QStringList, {QString::number(entryId)}), Q_ARG(QString, QStringLiteral("500")),
                Q_ARG(QString, QString()));
        }),
            0);
        QVERIFY(asked);
        QCOMPARE(refusedWith, QStringLiteral("Waiting for Korvi to answer before exiting..."));
        const int sent = int(korvi->requests(method).size() - before.size());
        QCOMPARE(sent, method == QLatin1String("korvi.entries.addBulk") ? 1 : 0);
        QCOMPARE(korvi->state()["entries"].toArray().size(), 1);
        QVERIFY(!linkOf(entryId).isNull());
        QVERIFY(linkOf(other).isNull());
        QVERIFY(!remoteTask(502)["complete"].toBool());
    }

    // Without a change under way the program ends at once: nothing is there to wait for.
    void endsAtOnceWithoutAChange()
    {
        QString waitText;
        int waitCursor = -1;
        QVERIFY(runAndEnd([] {}, [this] { QMetaObject::invokeMethod(rig->window.get(), "on_actionExit_triggered"); },
            QString(), &waitText, &waitCursor));
        QVERIFY(!rig->window->isVisible());
    }
};

QTEST_MAIN(TestExitDuringWebCall)
#include "TestExitDuringWebCall.moc"
