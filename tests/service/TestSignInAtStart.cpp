#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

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

// What the start-up does with what the last run left: a session token, remembered credentials.
class TestSignInAtStart : public SignInFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void validToken();
    void rejectedToken();
    void rememberedCredentials();

private:
    // Starts the window with these settings and runs its start-up to the end,
    // cancelling every sign-in dialog; returns how many were shown.
    int start(const QVariantMap& settings);
};

void TestSignInAtStart::initTestCase()
{
    startService();
}

void TestSignInAtStart::init()
{
    korvi.load(ServiceState::defaultData());
    korvi.service().clearRequests();
    values().clear();
}

void TestSignInAtStart::cleanup()
{
    window.reset();
}

int TestSignInAtStart::start(const QVariantMap& settings)
{
    QVariantMap all = settings;
    all[QStringLiteral("API/Url")] = korvi.baseUrl();
    all[QStringLiteral("Application/Started")] = false;
    if (!TestSupport::writeSettings(dataDir, all)) {
        return -1;
    }
    int dialogs = 0;
    QTimer cancel;
    connect(&cancel, &QTimer::timeout, this, [&dialogs] {
        auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            ++dialogs;
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        }
    });
    cancel.start(10);
    window = std::make_unique<MainWindow>();
    auto* indicator = window->statusBar()->findChild<ClickableLabel*>();
    const QMetaMethod doubleClicked = QMetaMethod::fromSignal(&ClickableLabel::doubleClicked);
    if (!QTest::qWaitFor([&] { return SignalProbe::connected(indicator, doubleClicked); }, 20000)) {
        return -1;
    }
    return dialogs;
}

void TestSignInAtStart::validToken()
{
    const QString token = korvi.signIn();
    korvi.service().clearRequests();
    // A token left in the file by an older version reaches the start-up through the credential store.
    QCOMPARE(start({{QStringLiteral("API/AuthToken"), token}}), 0);

    QCOMPARE(korvi.requests("korvi.auth.login").size(), 0);
    const QList<KorviService::Request> checks = korvi.requests("korvi.auth.checkToken");
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks.first().keys(), QStringList {"auth_token"});
    QCOMPARE(checks.first().value("auth_token"), token);
    QVERIFY(values()["isLoggedIn"].toBool());
    QCOMPARE(values()["AuthToken"].toString(), token);
    QCOMPARE(values()["AuthUser"].toMap().value("id").toString(), QStringLiteral("5"));
    QVERIFY(!window->findChild<QAction*>("actionLogin")->isEnabled());
    QVERIFY(window->findChild<QAction*>("actionLogout")->isEnabled());
    QVERIFY(window->findChild<ProjectsTree*>("projects")->topLevelItemCount() > 0);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Ready"));
}

void TestSignInAtStart::rejectedToken()
{
    MessageCapture log;
    QCOMPARE(start({{QStringLiteral("API/AuthToken"), QStringLiteral("stale+token")}}), 1);
    QVERIFY(log.contains("auth token not valid"));
    QCOMPARE(korvi.requests("korvi.auth.checkToken").size(), 1);
    QVERIFY(!values()["isLoggedIn"].toBool());
    // Kept until a sign-in replaces it or a sign-out empties it.
    QCOMPARE(values()["AuthToken"].toString(), QStringLiteral("stale+token"));
    QVERIFY(window->findChild<QAction*>("actionLogin")->isEnabled());
    QCOMPARE(window->findChild<ProjectsTree*>("projects")->topLevelItemCount(), 0);
}

void TestSignInAtStart::rememberedCredentials()
{
    MessageCapture log;
    QCOMPARE(start({{QStringLiteral("API/Username"), korvi.demoEmail()},
                 {QStringLiteral("API/Password"), korvi.demoPassword().toUtf8().toBase64()}}),
        0);
    QCOMPARE(korvi.requests("korvi.auth.checkToken").size(), 0);
    QCOMPARE(korvi.requests("korvi.auth.login").size(), 1);
    QVERIFY(values()["isLoggedIn"].toBool());
    QVERIFY(window->findChild<ProjectsTree*>("projects")->topLevelItemCount() > 0);
    for (const QString& line : log.messages()) {
        QVERIFY2(!line.contains(korvi.demoPassword()), qPrintable(line));
    }
}

QTEST_MAIN(TestSignInAtStart)
#include "TestSignInAtStart.moc"
