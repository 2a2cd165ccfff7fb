#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "KorviConfig.h"
#include "MessageCapture.h"
#include "ModalAnswerer.h"
#include "TestSupport.h"
#include "core/Paths.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SettingsDialog.h"

// The settings file across starts and closes, with no credential store on the
// session bus: secrets then live in memory only and never reach the file.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> home;
    QMap<QString, QVariant>& registry() { return Registry::instance()->values; }

    // The owner, group and other bits; the "user" bits of Qt repeat the owner's.
    static QFileDevice::Permissions ownerAndOthers(const QString& path)
    {
        return QFileInfo(path).permissions() & ~QFileDevice::Permissions(0x0700);
    }

    // Starts without a first-run dialog; fails the test if one comes.
    std::unique_ptr<MainWindow> start()
    {
        registry().clear();
        bool dialog = false;
        ModalAnswerer answerer([&dialog](QWidget* modal) {
            dialog = true;
            modal->close();
        });
        auto window = std::make_unique<MainWindow>();
        if (dialog) {
            qWarning("unexpected dialog at start");
            return nullptr;
        }
        return window;
    }

    // Closes the window as "E&xit" does and lets the settings object write the file.
    static void stop(std::unique_ptr<MainWindow>& window)
    {
        window->close();
        window.reset();
    }

    static void setChecked(QWidget* dialog, const char* name, bool on)
    {
        dialog->findChild<QCheckBox*>(QLatin1String(name))->setChecked(on);
    }

private Q_SLOTS:
    void initTestCase() { TestSupport::cutSessionBus(); }

    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        TestSupport::useTemporaryHome(*home);
        registry().clear();
    }

    void firstRunShowsDialogBeforeTheWindow()
    {
        // Missing parents of the data directory are created too.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home->path() + QStringLiteral("/deep/er")));
        MessageCapture log;
        bool windowShown = true;
        ModalAnswerer answerer([&windowShown](QWidget* modal) {
            windowShown = false;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (qobject_cast<MainWindow*>(top) && top->isVisible()) {
                    windowShown = true;
                }
            }
            QVERIFY(qobject_cast<SettingsDialog*>(modal));
            modal->findChild<QSpinBox*>(QStringLiteral("spinAwayLimit"))->setValue(12);
            modal->findChild<QLineEdit*>(QStringLiteral("editUsername"))->setText(QStringLiteral("me@example.org"));
            modal->findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText(QStringLiteral("first-secret"));
            setChecked(modal, "checkCloseToTray", false);
            static_cast<QDialog*>(modal)->accept();
        });
        auto window = std::make_unique<MainWindow>();
        QVERIFY(answerer.answered());
        QVERIFY(!windowShown);

        const QString dir = Paths::dataDir();
        QVERIFY(log.contains(QStringLiteral("\"%1\" does not exist").arg(dir)));
        QVERIFY(log.contains(QStringLiteral("\"%1\" created").arg(dir)));
        QCOMPARE(ownerAndOthers(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QCOMPARE(registry()[QStringLiteral("IdleLimit")].toInt(), 12);
        QCOMPARE(registry()[QStringLiteral("Username")].toString(), QStringLiteral("me@example.org"));
        QCOMPARE(registry()[QStringLiteral("Password")].toString(), QStringLiteral("first-secret"));
        QCOMPARE(registry()[QStringLiteral("CloseToTray")].toBool(), false);
        QVERIFY(QApplication::quitOnLastWindowClosed());
        window.reset();

        QSettings file(Paths::settingsFile(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("API/Url")).toString(), QStringLiteral(KORVI_API_BASE_URL));
        QCOMPARE(file.value(QStringLiteral("Application/IdleLimit")).toInt(), 12);
        QCOMPARE(file.value(QStringLiteral("Application/IdleEnabled")).toBool(), true);
        QCOMPARE(file.value(QStringLiteral("API/SslEnabled")).toBool(), true);
        QCOMPARE(file.value(QStringLiteral("Application/CloseToTray")).toBool(), false);
        QCOMPARE(file.value(QStringLiteral("Application/MinimizeToTray")).toBool(), false);
        QCOMPARE(file.value(QStringLiteral("Application/SingleClickTrayOpen")).toBool(), true);
        QCOMPARE(file.value(QStringLiteral("Proxy/Enabled")).toBool(), false);
        QVERIFY(file.contains(QStringLiteral("Proxy/Host")));
        QVERIFY(!TestSupport::settingsText(Paths::dataDir()).contains(QStringLiteral("first-secret")));
        QVERIFY(!log.contains(QStringLiteral("first-secret")));

        // The next start shows no dialog.
        auto again = start();
        QVERIFY(again);
    }

    void cancelledFirstRunGivesDefaults()
    {
        ModalAnswerer answerer([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        auto window = std::make_unique<MainWindow>();
        QVERIFY(answerer.answered());
        QVERIFY(!QFile::exists(Paths::settingsFile()));

        const QMap<QString, QVariant> expected {
            {QStringLiteral("ApiKey"), QString()},
            {QStringLiteral("Username"), QString()},
            {QStringLiteral("Password"), QString()},
            {QStringLiteral("AuthToken"), QString()},
            {QStringLiteral("IgnoredApps"), QStringList()},
            {QStringLiteral("IdleLimit"), 5},
            {QStringLiteral("IdleEnabled"), true},
            {QStringLiteral("HideUnder"), 0},
            {QStringLiteral("GroupByHour"), false},
            {QStringLiteral("ProxyEnabled"), false},
            {QStringLiteral("ProxyHost"), QString()},
            {QStringLiteral("ProxyPort"), QString()},
            {QStringLiteral("SslEnabled"), true},
            {QStringLiteral("RealApiBaseUrl"), QStringLiteral(KORVI_API_BASE_URL)},
            {QStringLiteral("CloseToTray"), true},
            {QStringLiteral("MinimizeToTray"), false},
            {QStringLiteral("SingleClickTrayOpen"), true},
            {QStringLiteral("ExtensionsAdobeEnabled"), true},
            {QStringLiteral("UserAgent"), QStringLiteral("KorviDesk/" KORVI_VERSION " Linux")},
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(registry().contains(it.key()), qPrintable(it.key()));
            QCOMPARE(registry()[it.key()], it.value());
        }
        QVERIFY(!registry()[QStringLiteral("UnlinkedListState")].isValid());
        QVERIFY(!QApplication::quitOnLastWindowClosed());

        stop(window);
        QVERIFY(QFile::exists(Paths::settingsFile()));
        QCOMPARE(ownerAndOthers(Paths::settingsFile()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QSettings file(Paths::settingsFile(), QSettings::IniFormat);
        QVERIFY(!file.contains(QStringLiteral("API/Url")));
        QVERIFY(!file.contains(QStringLiteral("API/ApiKey")));
        QVERIFY(file.contains(QStringLiteral("Application/IdleLimit")));
    }

    void everyWrittenKeyRoundTrips()
    {
        const QByteArray header = QByteArrayLiteral("\x01\x02\x03");
        QVERIFY(TestSupport::writeSettings(Paths::dataDir(),
            {
                {QStringLiteral("API/Url"), QStringLiteral("https://hand.example/api/")},
                {QStringLiteral("API/ApiKey"), QStringLiteral("key-by-hand")},
                {QStringLiteral("API/Username"), QStringLiteral("old@example.org")},
                {QStringLiteral("API/SslEnabled"), false},
                {QStringLiteral("Application/Started"), false},
                {QStringLiteral("Application/Ignored"), QStringList {QStringLiteral("/usr/bin/a")}},
                {QStringLiteral("Application/IdleLimit"), 7},
                {QStringLiteral("Application/IdleEnabled"), false},
                {QStringLiteral("Application/HideUnder"), 60},
                {QStringLiteral("Application/GroupByHour"), true},
                {QStringLiteral("Application/CloseToTray"), false},
                {QStringLiteral("Application/MinimizeToTray"), true},
                {QStringLiteral("Application/SingleClickTrayOpen"), false},
                {QStringLiteral("Proxy/Enabled"), true},
                {QStringLiteral("Proxy/Host"), QStringLiteral(" proxy.local")},
                {QStringLiteral("Proxy/Port"), QStringLiteral("3128")},
                {QStringLiteral("Extensions/AdobeEnabled"), false},
                {QStringLiteral("Window/UnlinkedListState"), header},
                {QStringLiteral("Other/Unknown"), QStringLiteral("kept")},
            }));

        auto window = start();
        QVERIFY(window);
        QCOMPARE(registry()[QStringLiteral("ApiKey")].toString(), QStringLiteral("key-by-hand"));
        QCOMPARE(registry()[QStringLiteral("RealApiBaseUrl")].toString(), QStringLiteral("http://hand.example/api/"));
        QCOMPARE(registry()[QStringLiteral("UnlinkedListState")].toByteArray(), header);
        QVERIFY(!registry()[QStringLiteral("LinkedListState")].isValid());

        // What the views, the dialog and the sign-in would change while running.
        const QMap<QString, QVariant> changed {
            {QStringLiteral("Username"), QStringLiteral("new@example.org")},
            {QStringLiteral("IgnoredApps"), QStringList {QStringLiteral("/usr/bin/a"), QStringLiteral("/opt/b")}},
            {QStringLiteral("IdleLimit"), 9},
            {QStringLiteral("IdleEnabled"), true},
            {QStringLiteral("HideUnder"), 300},
            {QStringLiteral("GroupByHour"), false},
            {QStringLiteral("ProxyEnabled"), false},
            {QStringLiteral("ProxyHost"), QStringLiteral("other.local ")},
            {QStringLiteral("ProxyPort"), QStringLiteral("abc")},
            {QStringLiteral("SslEnabled"), true},
            {QStringLiteral("CloseToTray"), false},
            {QStringLiteral("MinimizeToTray"), false},
            {QStringLiteral("SingleClickTrayOpen"), true},
            {QStringLiteral("ExtensionsAdobeEnabled"), true},
        };
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            registry()[it.key()] = it.value();
        }
        stop(window);

        QSettings file(Paths::settingsFile(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("API/Url")).toString(), QStringLiteral("https://hand.example/api/"));
        QCOMPARE(file.value(QStringLiteral("API/ApiKey")).toString(), QStringLiteral("key-by-hand"));
        QCOMPARE(file.value(QStringLiteral("Other/Unknown")).toString(), QStringLiteral("kept"));
        QCOMPARE(file.value(QStringLiteral("Application/Started")).toBool(), false);
        for (const char* key : {"Window/Geometry", "Window/State", "Window/UnlinkedListGeometry",
                 "Window/UnlinkedListState", "Window/LinkedListGeometry", "Window/LinkedListState"}) {
            QVERIFY2(!file.value(QLatin1String(key)).toByteArray().isEmpty(), key);
        }

        auto again = start();
        QVERIFY(again);
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            QCOMPARE(registry()[it.key()], it.value());
        }
        // The API address follows the stored SSL choice at the next start only.
        QCOMPARE(registry()[QStringLiteral("RealApiBaseUrl")].toString(), QStringLiteral("https://hand.example/api/"));
        QVERIFY(QApplication::quitOnLastWindowClosed());
    }

    void apiAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("expected");
        const QString builtIn = QStringLiteral(KORVI_API_BASE_URL);
        QTest::newRow("blank, ssl") << QStringLiteral("   ") << true << builtIn;
        QTest::newRow("blank, no ssl") << QString() << false << MainWindow::getApiBaseUrl(builtIn, false);
        QTest::newRow("padded kept") << QStringLiteral(" https://a.example/ ") << true
                                     << QStringLiteral(" https://a.example/ ");
        QTest::newRow("https dropped") << QStringLiteral("https://a.example/s/") << false
                                       << QStringLiteral("http://a.example/s/");
        QTest::newRow("any case") << QStringLiteral("HTTPS://a.example/") << false
                                  << QStringLiteral("http://a.example/");
        QTest::newRow("http kept") << QStringLiteral("http://a.example/") << false
                                   << QStringLiteral("http://a.example/");
        QTest::newRow("https later kept")
            << QStringLiteral("x https://a.example/") << false << QStringLiteral("x https://a.example/");
        QTest::newRow("https with ssl") << QStringLiteral("https://a.example/") << true
                                        << QStringLiteral("https://a.example/");
    }

    void apiAddress()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ssl);
        QFETCH(QString, expected);
        QVERIFY(
            MainWindow::getApiBaseUrl(QStringLiteral(KORVI_API_BASE_URL), false).startsWith(QLatin1String("http://")));
        QVERIFY(TestSupport::writeSettings(Paths::dataDir(),
            {{QStringLiteral("API/Url"), stored}, {QStringLiteral("API/SslEnabled"), ssl},
                {QStringLiteral("Application/Started"), false}}));
        auto window = start();
        QVERIFY(window);
        QCOMPARE(registry()[QStringLiteral("RealApiBaseUrl")].toString(), expected);
    }

    void settingsDialogWritesTheFileOnOk_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("accept");
        QTest::newRow("menu, OK") << QStringLiteral("action_Settings") << true;
        QTest::newRow("menu, Cancel") << QStringLiteral("action_Settings") << false;
        QTest::newRow("tray, OK") << QStringLiteral("S&ettings...") << true;
    }

    void settingsDialogWritesTheFileOnOk()
    {
        QFETCH(QString, entry);
        QFETCH(bool, accept);
        QVERIFY(TestSupport::writeSettings(Paths::dataDir(),
            {{QStringLiteral("Application/Started"), false}, {QStringLiteral("Application/IdleLimit"), 120}}));
        auto window = start();
        QVERIFY(window);
        const QString before = TestSupport::settingsText(Paths::dataDir());
        registry().remove(QStringLiteral("ProxyHost"));

        auto* action = window->findChild<QAction*>(entry);
        for (QAction* candidate : window->findChildren<QAction*>()) {
            if (!action && candidate->text() == entry) {
                action = candidate;
            }
        }
        QVERIFY(action);
        ModalAnswerer answerer([accept](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText(QStringLiteral("typed-secret"));
            setChecked(modal, "checkCloseToTray", false);
            auto* dialog = static_cast<QDialog*>(modal);
            accept ? dialog->accept() : dialog->reject();
        });
        action->trigger();
        QVERIFY(answerer.answered());

        if (accept) {
            QCOMPARE(registry()[QStringLiteral("Password")], QVariant(QStringLiteral("typed-secret")));
            // Shown clamped, stored as shown.
            QCOMPARE(registry()[QStringLiteral("IdleLimit")], QVariant(99));
            QCOMPARE(registry()[QStringLiteral("CloseToTray")], QVariant(false));
            // A missing value is stored again as the empty text the dialog showed.
            QCOMPARE(registry()[QStringLiteral("ProxyHost")], QVariant(QString()));
            QVERIFY(QApplication::quitOnLastWindowClosed());
            // On disk at once, before any close; the password only in the credential store.
            QSettings file(Paths::settingsFile(), QSettings::IniFormat);
            QCOMPARE(file.value(QStringLiteral("Application/IdleLimit")).toInt(), 99);
            QCOMPARE(file.value(QStringLiteral("Application/CloseToTray")).toBool(), false);
            QVERIFY(!TestSupport::settingsText(Paths::dataDir()).contains(QLatin1String("typed-secret")));
        } else {
            QCOMPARE(registry()[QStringLiteral("Password")].toString(), QString());
            QCOMPARE(registry()[QStringLiteral("IdleLimit")], QVariant(120));
            QCOMPARE(registry()[QStringLiteral("CloseToTray")], QVariant(true));
            QVERIFY(!QApplication::quitOnLastWindowClosed());
            QCOMPARE(TestSupport::settingsText(Paths::dataDir()), before);
        }
    }

    void sslChangeDerivesTheAddressAgain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("changed");
        QTest::newRow("off") << QStringLiteral("https://a.example/s/") << true << QStringLiteral("http://a.example/s/");
        QTest::newRow("on") << QStringLiteral("https://a.example/s/") << false
                            << QStringLiteral("https://a.example/s/");
        QTest::newRow("built-in, off") << QString() << true
                                       << MainWindow::getApiBaseUrl(QStringLiteral(KORVI_API_BASE_URL), false);
    }

    // "Use SSL" takes effect when the dialog is accepted, not at the next start.
    void sslChangeDerivesTheAddressAgain()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ssl);
        QFETCH(QString, changed);
        QVERIFY(TestSupport::writeSettings(Paths::dataDir(),
            {{QStringLiteral("API/Url"), stored}, {QStringLiteral("API/SslEnabled"), ssl},
                {QStringLiteral("Application/Started"), false}}));
        auto window = start();
        QVERIFY(window);
        const QString atStart = registry()[QStringLiteral("RealApiBaseUrl")].toString();
        auto* action = window->findChild<QAction*>(QStringLiteral("action_Settings"));
        QVERIFY(action);
        for (const bool on : {!ssl, ssl}) {
            ModalAnswerer answerer([on](QWidget* modal) {
                setChecked(modal, "checkSslEnabled", on);
                static_cast<QDialog*>(modal)->accept();
            });
            action->trigger();
            QVERIFY(answerer.answered());
            QCOMPARE(registry()[QStringLiteral("RealApiBaseUrl")].toString(), on == ssl ? atStart : changed);
            QCOMPARE(
                QSettings(Paths::settingsFile(), QSettings::IniFormat).value(QStringLiteral("API/SslEnabled")).toBool(),
                on);
        }
    }

    void missingStoreKeepsSecretsInMemory()
    {
        MessageCapture log;
        const QString secret = QStringLiteral("lëgacy-pässword");
        QVERIFY(TestSupport::writeSettings(Paths::dataDir(),
            {{QStringLiteral("API/Password"), secret.toUtf8().toBase64()},
                {QStringLiteral("API/AuthToken"), QStringLiteral("token-1234")},
                {QStringLiteral("Application/Started"), false}}));
        auto window = start();
        QVERIFY(window);
        QCOMPARE(registry()[QStringLiteral("Password")].toString(), secret);
        QCOMPARE(registry()[QStringLiteral("AuthToken")].toString(), QStringLiteral("token-1234"));
        // Gone from the file at once, not only at the next close.
        QVERIFY(!TestSupport::settingsText(Paths::dataDir()).contains(QLatin1String("Password")));
        QVERIFY(!TestSupport::settingsText(Paths::dataDir()).contains(QLatin1String("token-1234")));

        int notices = 0;
        for (QLabel* label : window->statusBar()->findChildren<QLabel*>()) {
            notices += label->text().contains(QLatin1String("cannot be remembered")) ? 1 : 0;
        }
        QCOMPARE(notices, 1);
        stop(window);

        QCOMPARE(log.messages().filter(QStringLiteral("cannot be remembered")).size(), 1);
        for (const QString& text :
            {secret, QStringLiteral("token-1234"), QString::fromLatin1(secret.toUtf8().toBase64())}) {
            QVERIFY2(!log.contains(text), qPrintable(text));
            QVERIFY2(!TestSupport::settingsText(Paths::dataDir()).contains(text), qPrintable(text));
        }
        QVERIFY(!TestSupport::settingsText(Paths::dataDir()).contains(QLatin1String("Password")));
    }
};

QTEST_MAIN(TestSettingsFile)
#include "TestSettingsFile.moc"
