#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

#include "BoxRecorder.h"
#include "KorviServiceFixture.h"
#include "MessageCapture.h"
#include "SignInFixture.h"
#include "SignalProbe.h"
#include "TestSupport.h"
#include "core/Registry.h"
#include "mainwindow/ClickableLabel.h"
#include "mainwindow/MainWindow.h"
#include "service/LoginDialog.h"
#include "service/ProjectsTree.h"
#include "views/TreeModel.h"

namespace {

QStringList rows(QTreeWidget* tree)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        lines << (*it)->data(0, ProjectsTree::IdRole).toString() + QLatin1Char(' ') + (*it)->text(0);
    }
    return lines;
}

const QString kOnline = QStringLiteral(" <img src=':/icons/res/online.png'>");
const QString kSignedOut = QStringLiteral("Not signed in <img src=':/icons/res/offline.png'>");

// Answers sign-in dialogs from inside their modal loops, one step per dialog shown.
class DialogScript : public QObject
{
public:
    using Step = std::function<bool(LoginDialog*)>; // true: OK, false: Cancel

    void add(Step step) { steps.append(std::move(step)); }
    int shown() const { return count; }
    QStringList errorLines;

    DialogScript()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog == current) {
                return;
            }
            current = dialog;
            ++count;
            auto* error = dialog->findChild<QLabel*>("labelError");
            errorLines << (error->isHidden() ? QString() : error->text());
            const bool ok = !steps.isEmpty() && steps.takeFirst()(dialog);
            dialog->findChild<QDialogButtonBox*>("buttonBox")
                ->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                ->click();
        });
        timer.start(10);
    }

private:
    QList<Step> steps;
    QTimer timer;
    QPointer<LoginDialog> current;
    int count = 0;
};

DialogScript::Step typing(const QString& user, const QString& password, bool remember = false)
{
    return [=](LoginDialog* dialog) {
        dialog->findChild<QLineEdit*>("editUsername")->setText(user);
        dialog->findChild<QLineEdit*>("editPassword")->setText(password);
        dialog->findChild<QCheckBox*>("checkRemember")->setChecked(remember);
        return true;
    };
}

} // namespace

class TestSignIn : public SignInFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void signInFromDialog_data();
    void signInFromDialog();
    void wrongPassword();
    void wrongPasswordRemembered();
    void rememberedCredentials();
    void signOut();
    void indicatorShowsNamesAsText_data();
    void indicatorShowsNamesAsText();
    void indicatorDoubleClick();
    void refreshSignedOut();
    void refreshFailuresKeepProjects_data();
    void refreshFailuresKeepProjects();
    void refreshPicksUpChanges();
    void linkedListTakesNewNames();
    void failedLoadDropsAnotherUsersProjects();

private:
    void startWindow();
    void signIn();
    QAction* action(const char* name) { return window->findChild<QAction*>(QLatin1String(name)); }
    ProjectsTree* tree() { return window->findChild<ProjectsTree*>(QStringLiteral("projects")); }
    ClickableLabel* indicator() { return window->statusBar()->findChild<ClickableLabel*>(); }
    void setDemoUser(const QString& field, const QString& value);
};

void TestSignIn::initTestCase()
{
    startService();
}

void TestSignIn::init()
{
    korvi.load(ServiceState::defaultData());
    korvi.service().clearFailures();
    QVERIFY(TestSupport::writeSettings(dataDir,
        {{QStringLiteral("API/Url"), korvi.baseUrl()}, {QStringLiteral("Application/Started"), false},
            {QStringLiteral("API/Username"), QString()}}));
    values().clear();
    startWindow();
    korvi.service().clearRequests();
}

void TestSignIn::cleanup()
{
    window.reset();
}

void TestSignIn::startWindow()
{
    // The start-up may sign in when the service answers; nothing is remembered, so it asks, and is cancelled.
    DialogScript cancelAtStart;
    window = std::make_unique<MainWindow>();
    window->show();
    const QMetaMethod doubleClicked = QMetaMethod::fromSignal(&ClickableLabel::doubleClicked);
    QTRY_VERIFY_WITH_TIMEOUT(SignalProbe::connected(indicator(), doubleClicked), 20000);
    QVERIFY(!values()["isLoggedIn"].toBool());
}

void TestSignIn::setDemoUser(const QString& field, const QString& value)
{
    QJsonObject data = ServiceState::defaultData();
    QJsonArray users = data["users"].toArray();
    QJsonObject demo = users[0].toObject();
    demo[field] = value;
    users[0] = demo;
    data["users"] = users;
    korvi.load(data);
}

void TestSignIn::signIn()
{
    DialogScript script;
    script.add(typing(KorviServiceFixture::demoEmail(), KorviServiceFixture::demoPassword()));
    action("actionLogin")->trigger();
    QVERIFY(values()["isLoggedIn"].toBool());
    QVERIFY(tree()->topLevelItemCount() > 0);
    korvi.service().clearRequests();
}

void TestSignIn::signInFromDialog_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "secret";
    QTest::newRow("plus, percent, ampersand and blank") << "p+ss %41& x=1";
}

void TestSignIn::signInFromDialog()
{
    QFETCH(QString, password);
    setDemoUser("password", password);
    DialogScript script;
    script.add(typing(KorviServiceFixture::demoEmail(), password));
    MessageCapture log;
    action("actionLogin")->trigger();

    QCOMPARE(script.shown(), 1);
    QCOMPARE(script.errorLines, QStringList {QString()});
    const QList<KorviService::Request> logins = korvi.requests("korvi.auth.login");
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins.first().keys(), QStringList({"email", "password"}));
    QCOMPARE(logins.first().value("password"), password);

    QVERIFY(values()["isLoggedIn"].toBool());
    const QString token = values()["AuthToken"].toString();
    QVERIFY(!token.isEmpty());
    QCOMPARE(values()["ApiKey"].toString(), korvi.demoApiKey());
    QCOMPARE(values()["AuthUser"].toMap().value("id").toString(), QStringLiteral("5"));
    QVERIFY(!action("actionLogin")->isEnabled());
    QVERIFY(action("actionLogout")->isEnabled());
    QCOMPARE(indicator()->text(), QStringLiteral("Signed in as Jürgen Dämo") + kOnline);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Ready"));

    // The projects follow at once, with the request the service expects.
    const KorviService::Request load = korvi.requests("korvi.projects.findByUser").value(0);
    QCOMPARE(load.keys(), QStringList({"api_key", "auth_token", "user_id", "include_task_lists", "include_tasks"}));
    QCOMPARE(load.value("auth_token"), token);
    QCOMPARE(load.value("user_id"), QStringLiteral("5"));
    const QStringList shown = rows(tree());
    QVERIFY(shown.contains("7 ACME Ünited"));
    QVERIFY(shown.contains("103 Общее"));
    QVERIFY(shown.contains("502 API & docs"));
    QVERIFY(!shown.contains("501 Logo — final"));
    QVERIFY(!values()["XmlProjectsList"].toString().isEmpty());
    QCOMPARE(values()["mapProjectNames"].toMap().value("44").toString(), QStringLiteral("Интранет"));

    // Neither the password nor the token reaches the log.
    for (const QString& line : log.messages()) {
        QVERIFY2(!line.contains(password) && !line.contains(token), qPrintable(line));
    }
}

void TestSignIn::wrongPassword()
{
    values()["Username"] = QStringLiteral("kept@example.org");
    DialogScript script;
    script.add(typing(KorviServiceFixture::demoEmail(), QStringLiteral("wrong")));
    QStringList prefilled;
    script.add([&](LoginDialog* dialog) {
        prefilled << dialog->findChild<QLineEdit*>("editUsername")->text()
                  << dialog->findChild<QLineEdit*>("editPassword")->text();
        return false;
    });
    action("actionLogin")->trigger();

    QCOMPARE(script.shown(), 2);
    QCOMPARE(script.errorLines, QStringList({QString(), QStringLiteral("Invalid e-mail or password")}));
    QCOMPARE(prefilled, QStringList({"kept@example.org", ""}));
    QVERIFY(!values()["isLoggedIn"].toBool());
    QVERIFY(action("actionLogin")->isEnabled());
    QCOMPARE(values()["Username"].toString(), QStringLiteral("kept@example.org"));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Ready"));
    QCOMPARE(indicator()->text(), kSignedOut);
}

void TestSignIn::wrongPasswordRemembered()
{
    DialogScript script;
    script.add(typing(QStringLiteral("me@example.org"), QStringLiteral("wrong"), true));
    QStringList prefilled;
    script.add([&](LoginDialog* dialog) {
        prefilled << dialog->findChild<QLineEdit*>("editUsername")->text()
                  << dialog->findChild<QLineEdit*>("editPassword")->text();
        return typing(KorviServiceFixture::demoEmail(), KorviServiceFixture::demoPassword())(dialog);
    });
    action("actionLogin")->trigger();
    QCOMPARE(prefilled, QStringList({"me@example.org", "wrong"}));
    QVERIFY(values()["isLoggedIn"].toBool());
    // Unticked the second time: the failed pair stays remembered.
    QCOMPARE(values()["Password"].toString(), QStringLiteral("wrong"));
}

void TestSignIn::rememberedCredentials()
{
    values()["Username"] = KorviServiceFixture::demoEmail();
    values()["Password"] = KorviServiceFixture::demoPassword();
    DialogScript script;
    action("actionLogin")->trigger();
    QCOMPARE(script.shown(), 0);
    QVERIFY(values()["isLoggedIn"].toBool());

    // Refused silently: the dialog comes with the service's message and the remembered values.
    action("actionLogout")->trigger();
    values()["Password"] = QStringLiteral("stale");
    QString shownPassword;
    script.add([&](LoginDialog* dialog) {
        shownPassword = dialog->findChild<QLineEdit*>("editPassword")->text();
        return false;
    });
    action("actionLogin")->trigger();
    QCOMPARE(script.shown(), 1);
    QCOMPARE(script.errorLines, QStringList {"Invalid e-mail or password"});
    QCOMPARE(shownPassword, QStringLiteral("stale"));
    QVERIFY(!values()["isLoggedIn"].toBool());
}

void TestSignIn::signOut()
{
    signIn();
    const QString token = values()["AuthToken"].toString();
    const QVariant document = values()["XmlProjectsList"];
    action("actionLogout")->trigger();

    const KorviService::Request request = korvi.lastRequest();
    QCOMPARE(request.method, QStringLiteral("korvi.auth.logout"));
    QCOMPARE(request.value("auth_token"), token);
    QCOMPARE(values()["AuthToken"].toString(), QString());
    QVERIFY(!values()["AuthUser"].isValid());
    QVERIFY(!values()["isLoggedIn"].toBool());
    QVERIFY(action("actionLogin")->isEnabled());
    QVERIFY(!action("actionLogout")->isEnabled());
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(indicator()->text(), kSignedOut);
    QCOMPARE(values()["XmlProjectsList"], document);
    // The service has ended the session.
    const QByteArray check
        = korvi.service().state().call("korvi.auth.checkToken", "GET", {{QStringLiteral("auth_token"), token}});
    QVERIFY(check.contains("status=\"error\""));

    // The previous user's projects stay hidden from the filter.
    tree()->applyFilter(QStringLiteral("web"));
    QCOMPARE(tree()->topLevelItemCount(), 0);
}

void TestSignIn::indicatorShowsNamesAsText_data()
{
    QTest::addColumn<QString>("realname");
    QTest::addColumn<QString>("shown");
    QTest::newRow("markup") << "<b>Ü</b> & <img src='/etc/x'>"
                            << "&lt;b&gt;Ü&lt;/b&gt; &amp; &lt;img src='/etc/x'&gt;";
    QTest::newRow("empty gives the user name") << ""
                                               << "demo@example.org";
    QTest::newRow("blanks stay") << "  "
                                 << "  ";
}

void TestSignIn::indicatorShowsNamesAsText()
{
    QFETCH(QString, realname);
    QFETCH(QString, shown);
    setDemoUser("realname", realname);
    signIn();
    QCOMPARE(indicator()->text(), "Signed in as " + shown + kOnline);
}

void TestSignIn::indicatorDoubleClick()
{
    {
        DialogScript script;
        QTest::mouseDClick(indicator(), Qt::LeftButton);
        QTRY_COMPARE(script.shown(), 1);
        QVERIFY(!values()["isLoggedIn"].toBool());
    }
    signIn();
    DialogScript script;
    QTest::mouseDClick(indicator(), Qt::LeftButton);
    QCOMPARE(script.shown(), 0);
    QVERIFY(korvi.requests().isEmpty());
}

void TestSignIn::refreshSignedOut()
{
    MessageCapture log;
    action("action_RefreshProjects")->trigger();
    tree()->refreshAction->trigger();
    QVERIFY(log.contains("app menu refresh"));
    QVERIFY(log.contains("abort init projects. not logged in."));
    QVERIFY(korvi.requests().isEmpty());
}

void TestSignIn::refreshFailuresKeepProjects_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("boxes");
    using F = KorviService::Failure;
    const QByteArray none;
    const QStringList unread = {"Error"};
    QTest::newRow("error reply") << int(F::ApiError) << none << QStringList {"Korvi API Error"};
    QTest::newRow("HTTP 404") << int(F::Http404) << none << QStringList {"Network error"};
    QTest::newRow("HTTP 500") << int(F::Http500) << none << QStringList {"Network error"};
    QTest::newRow("redirect") << int(F::Redirect) << none << unread;
    QTest::newRow("no reply") << int(F::NoReply) << none << QStringList {"Network Error"};
    QTest::newRow("closed connection") << int(F::CloseConnection) << none << QStringList {"Network error"};
    QTest::newRow("garbage") << int(F::Garbage) << none << unread;
    QTest::newRow("cut short") << int(F::TruncatedXml) << none << unread;
    QTest::newRow("ok in capitals") << int(F::Canned) << QByteArray("<rsp status=\"OK\"><projects/></rsp>") << unread;
    QTest::newRow("empty body") << int(F::Canned) << QByteArray() << unread;
    // Not a failure of the method: the encrypted listener's certificate is trusted by nobody.
    QTest::newRow("untrusted certificate") << int(F::None) << none << QStringList {"Network error"};
}

void TestSignIn::refreshFailuresKeepProjects()
{
    QFETCH(int, failure);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, boxes);
    signIn();
    const QStringList before = rows(tree());
    const QVariant document = values()["XmlProjectsList"];
    const QVariant names = values()["mapTaskNames"];

    const auto mode = KorviService::Failure(failure);
    if (mode == KorviService::Failure::Canned) {
        korvi.service().failWithBody("korvi.projects.findByUser", body);
    } else if (mode == KorviService::Failure::None) {
        QVERIFY(korvi.service().tlsPort() || korvi.service().listenTls());
        values()["RealApiBaseUrl"] = korvi.baseUrl(true);
    } else {
        korvi.service().fail("korvi.projects.findByUser", mode);
    }
    BoxRecorder recorder;
    MessageCapture log;
    action("action_RefreshProjects")->trigger();
    QTRY_COMPARE(recorder.titles(), boxes);
    QVERIFY(log.contains("error loading projects xml"));
    QCOMPARE(rows(tree()), before);
    QCOMPARE(values()["XmlProjectsList"], document);
    QCOMPARE(values()["mapTaskNames"], names);
    // So the filter still finds the projects.
    tree()->applyFilter(QStringLiteral("mockups"));
    QCOMPARE(tree()->topLevelItemCount(), 1);
}

void TestSignIn::refreshPicksUpChanges()
{
    signIn();
    QJsonObject data = korvi.state();
    QJsonArray tasks = data["tasks"].toArray();
    QJsonObject renamed = tasks[0].toObject();
    renamed["name"] = QStringLiteral("Mockups, neu");
    tasks[0] = renamed;
    data["tasks"] = tasks;
    korvi.load(data);
    tree()->refreshAction->trigger();
    QVERIFY(rows(tree()).contains("500 Mockups, neu"));
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        QVERIFY((*it)->childCount() == 0 || (*it)->isExpanded());
    }
}

void TestSignIn::linkedListTakesNewNames()
{
    // An entry booked in an earlier run, with the names of that time.
    QSqlQuery query;
    QVERIFY(query.exec("INSERT INTO applications (path, name) VALUES ('/usr/bin/ed', 'ed')"));
    const QVariant appId = query.lastInsertId();
    QVERIFY(query.prepare("INSERT INTO entries (title, application_id, start_time, end_time, ext_task_id, "
                          "ext_entry_id, ext_project_id, ext_tasklist_id, ext_task_name, ext_project_name, "
                          "ext_tasklist_name) VALUES ('notes', :app, :start, :end, 500, 9, 42, 100, 'Old task', "
                          "'Old project', 'Old list')"));
    const QString day = QDate::currentDate().toString("yyyy-MM-dd");
    query.bindValue(":app", appId);
    query.bindValue(":start", day + " 10:00:00");
    query.bindValue(":end", day + " 10:30:00");
    QVERIFY(query.exec());

    auto* list = window->findChild<QTreeView*>(QStringLiteral("linkedEntries"));
    auto* model = qobject_cast<TreeModel*>(list->model());
    if (!model) {
        model = new TreeModel(true, window.get());
        list->setModel(model);
    }
    model->initTree(QDate::currentDate(), 0);
    const auto labels = [model] {
        QStringList texts;
        const QModelIndex project = model->index(0, 0);
        const QModelIndex taskList = model->index(0, 0, project);
        texts << project.data().toString() << taskList.data().toString()
              << model->index(0, 0, taskList).data().toString();
        return texts;
    };
    QCOMPARE(labels(), QStringList({"Old project", "Old list", "Old task"}));
    signIn();
    QCOMPARE(labels(), QStringList({"Website", "Design", "Mockups"}));
}

void TestSignIn::failedLoadDropsAnotherUsersProjects()
{
    signIn();
    action("actionLogout")->trigger();
    korvi.service().fail("korvi.projects.findByUser", KorviService::Failure::Garbage);
    BoxRecorder recorder;
    DialogScript script;
    script.add(typing(QStringLiteral("other@example.org"), QStringLiteral("other")));
    action("actionLogin")->trigger();
    QVERIFY(values()["isLoggedIn"].toBool());
    QTRY_COMPARE(recorder.titles(), QStringList {"Error"});
    QCOMPARE(values()["XmlProjectsList"].toString(), QString());
    // The names taken from them go with them: rule descriptions and task look-ups read these.
    for (const char* map :
        {"mapTaskNames", "mapTaskParentProjects", "mapTaskParentTasklists", "mapProjectNames", "mapTasklistNames"}) {
        QVERIFY2(values()[QLatin1String(map)].toMap().isEmpty(), map);
    }
    tree()->applyFilter(QString());
    QCOMPARE(tree()->topLevelItemCount(), 0);
}

QTEST_MAIN(TestSignIn)
#include "TestSignIn.moc"
