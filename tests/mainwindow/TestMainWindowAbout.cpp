#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "KorviConfig.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxes.h"
#include "TestSupport.h"
#include "app/GlintAutoUpdater.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/MainWindow.h"

// Stands in for the desktop's browser.
class UrlReceiver : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void openUrl(const QUrl& url) { urls.append(url); }
};

class TestMainWindowAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void helpTopicsOpensHelpPage();
    void aboutButtonAndMenuAskOneCheckEach();
    void withoutUpdaterNothingHappens();

private:
    void trigger(const char* action);
    // Runs the about box modally from the menu and hands it to work while it is open.
    bool runAboutBox(const std::function<void(AboutDialog*)>& work);

    QTemporaryDir home;
    MainWindow* window = nullptr;
};

void TestMainWindowAbout::initTestCase()
{
    QVERIFY(home.isValid());
    // A settings file in place: no first-run dialog, no recording, no keyring.
    QVERIFY(TestSupport::writeSettings(
        TestSupport::useTemporaryHome(home), {{QStringLiteral("Application/Started"), false}}));
    TestSupport::cutSessionBus();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    window = new MainWindow;
}

void TestMainWindowAbout::cleanupTestCase()
{
    delete window;
}

void TestMainWindowAbout::cleanup()
{
    delete updater;
    updater = nullptr;
    TestSupport::closeMessageBoxes();
}

void TestMainWindowAbout::trigger(const char* action)
{
    window->findChild<QAction*>(QLatin1String(action))->trigger();
}

bool TestMainWindowAbout::runAboutBox(const std::function<void(AboutDialog*)>& work)
{
    bool ran = false;
    QTimer driver;
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
        if (!dialog || ran) {
            return;
        }
        ran = true;
        driver.stop();
        work(dialog);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
    });
    driver.start();
    trigger("action_About_Korvi");
    return ran;
}

void TestMainWindowAbout::helpTopicsOpensHelpPage()
{
    UrlReceiver browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "openUrl");
    trigger("action_Help_Topics");
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    QCOMPARE(browser.urls, QList<QUrl> {QUrl(QStringLiteral(KORVI_SITE_URL "/korvi-get-help.html"))});
}

void TestMainWindowAbout::aboutButtonAndMenuAskOneCheckEach()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.setResponse(200, "<updates><item><version>" KORVI_VERSION "</version></item></updates>");
    updater = new GlintAutoUpdater(server.url(QStringLiteral("/feed.xml")).toString());

    QString answer;
    bool stillOpen = false;
    const bool ran = runAboutBox([&](AboutDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btnCheckForUpdates"))->click();
        if (QTest::qWaitFor([] { return TestSupport::shownMessageBox() != nullptr; }, 10000)) {
            answer = TestSupport::shownMessageBox()->text();
            TestSupport::shownMessageBox()->close();
        }
        stillOpen = dialog->isVisible();
    });
    QVERIFY(ran);
    QVERIFY2(answer.contains(QStringLiteral("is up to date")), qPrintable(answer));
    QVERIFY(stillOpen);
    QCOMPARE(server.requests().size(), 1);

    trigger("actionCheck_for_Updates");
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::shownMessageBox(), 10000);
    QCOMPARE(server.requests().size(), 2);
}

void TestMainWindowAbout::withoutUpdaterNothingHappens()
{
    QVERIFY(!updater);
    bool stillOpen = false;
    const bool ran = runAboutBox([&](AboutDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btnCheckForUpdates"))->click();
        stillOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
    });
    QVERIFY(ran);
    QVERIFY(stillOpen);
    trigger("actionCheck_for_Updates");
    QVERIFY(!TestSupport::shownMessageBox());
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestMainWindowAbout)
#include "TestMainWindowAbout.moc"
