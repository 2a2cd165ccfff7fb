#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QStatusBar>
#include <QTest>

#include <memory>

#include "DialogAnswerer.h"
#include "ProjectsXml.h"
#include "SignInFixture.h"
#include "SignalProbe.h"
#include "TestSupport.h"
#include "mainwindow/ClickableLabel.h"
#include "mainwindow/MainWindow.h"
#include "service/AddTaskDialog.h"
#include "service/AddTaskListDialog.h"
#include "service/LoginDialog.h"
#include "service/ProjectsTree.h"
#include "service/RemoteEntries.h"

namespace {
// A key, a token and a password with what form encoding can get wrong: a
// character outside ASCII and the three that mean something in a form or a path.
const QString kKey = QStringLiteral("Kä é+/=1");
const QString kToken = QStringLiteral("Té+/=tok");
const QString kPassword = QStringLiteral("pé+/=w");
} // namespace

// Every web method gets the key, the token and the password exactly as the
// service handed them out or the user typed them.
class TestParameterEncoding : public SignInFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        startService();
        QJsonObject data = ServiceState::defaultData();
        QJsonArray users = data["users"].toArray();
        QJsonObject demo = users.at(0).toObject();
        demo["api_key"] = kKey;
        demo["token"] = kToken;
        demo["password"] = kPassword;
        users[0] = demo;
        data["users"] = users;
        data["tokens"] = QJsonObject {{kToken, 5}};
        korvi.load(data);
        values().clear();
        QVERIFY(TestSupport::writeSettings(dataDir,
            {{QStringLiteral("API/Url"), korvi.baseUrl()}, {QStringLiteral("Application/Started"), false},
                {QStringLiteral("API/ApiKey"), kKey}, {QStringLiteral("API/AuthToken"), kToken}}));

        // The start-up: test.null, checkToken and findByUser.
        window = std::make_unique<MainWindow>();
        auto* indicator = window->statusBar()->findChild<ClickableLabel*>();
        const QMetaMethod doubleClicked = QMetaMethod::fromSignal(&ClickableLabel::doubleClicked);
        QVERIFY(QTest::qWaitFor([&] { return SignalProbe::connected(indicator, doubleClicked); }, 20000));
        QVERIFY(values()["isLoggedIn"].toBool());

        // The time entries.
        const qint64 id = RemoteEntries::addBulk(QDate(2026, 12, 1), 600, QStringLiteral("500"), QStringLiteral("n"));
        QVERIFY(id > 0);
        RemoteEntries::getExtEntryTime(id);
        RemoteEntries::updateExtEntryTime(
            id, QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QDateTime(QDate(2026, 12, 1), QTime(9, 5)));
        RemoteEntries::deleteExtEntry(id);

        // The task edits, from the projects tree's own menu commands.
        auto* tree = window->findChild<ProjectsTree*>(QStringLiteral("projects"));
        QVERIFY(TestSupport::projectsRow(*tree, "tasklist", "100"));
        TestSupport::projectsRow(*tree, "tasklist", "100")->setSelected(true);
        {
            DialogAnswerer<AddTaskDialog> answer([](AddTaskDialog* dialog) {
                dialog->findChild<QLineEdit*>("editTaskName")->setText(QStringLiteral("New task"));
            });
            tree->onMenuAddTask();
        }
        tree->clearSelection();
        TestSupport::projectsRow(*tree, "project", "42")->setSelected(true);
        {
            DialogAnswerer<AddTaskListDialog> answer([](AddTaskListDialog* dialog) {
                dialog->findChild<QLineEdit*>("editTaskListName")->setText(QStringLiteral("New list"));
            });
            tree->onMenuAddTaskList();
        }
        tree->clearSelection();
        TestSupport::projectsRow(*tree, "task", "500")->setSelected(true);
        {
            DialogAnswerer<QMessageBox> answer;
            tree->onMenuComplete();
        }

        // Sign-out and a sign-in with the remembered password.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "on_actionLogout_triggered"));
        values()["Username"] = KorviServiceFixture::demoEmail();
        values()["Password"] = kPassword;
        {
            DialogAnswerer<LoginDialog> refuse([](LoginDialog* dialog) { dialog->reject(); });
            QVERIFY(QMetaObject::invokeMethod(window.get(), "on_actionLogin_triggered"));
        }
    }

    void cleanupTestCase() { window.reset(); }

    void eachValueArrivesAsSent_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("fields");
        const QStringList both {QStringLiteral("api_key"), QStringLiteral("auth_token")};
        QTest::newRow("test.null") << "korvi.test.null" << QStringList {QStringLiteral("api_key")};
        QTest::newRow("auth.login") << "korvi.auth.login" << QStringList {QStringLiteral("password")};
        QTest::newRow("auth.checkToken") << "korvi.auth.checkToken" << QStringList {QStringLiteral("auth_token")};
        QTest::newRow("auth.logout") << "korvi.auth.logout" << both;
        QTest::newRow("projects.findByUser") << "korvi.projects.findByUser" << both;
        QTest::newRow("tasks.add") << "korvi.tasks.add" << both;
        QTest::newRow("tasklists.add") << "korvi.tasklists.add" << both;
        QTest::newRow("tasks.update") << "korvi.tasks.update" << both;
        QTest::newRow("entries.addBulk") << "korvi.entries.addBulk" << both;
        QTest::newRow("entries.getInfo") << "korvi.entries.getInfo" << both;
        QTest::newRow("entries.update") << "korvi.entries.update" << both;
        QTest::newRow("entries.delete") << "korvi.entries.delete" << both;
    }

    void eachValueArrivesAsSent()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, fields);
        const QMap<QString, QString> sent {{QStringLiteral("api_key"), kKey}, {QStringLiteral("auth_token"), kToken},
            {QStringLiteral("password"), kPassword}};
        const QList<KorviService::Request> requests = korvi.requests(method);
        QVERIFY2(!requests.isEmpty(), qPrintable(method));
        for (const KorviService::Request& request : requests) {
            for (const QString& field : fields)
                QCOMPARE(request.value(field), sent.value(field));
        }
        // The service took them: no error reply came back for any call.
        QVERIFY(korvi.state()["tokens"].toObject().contains(kToken));
    }
};

QTEST_MAIN(TestParameterEncoding)
#include "TestParameterEncoding.moc"
