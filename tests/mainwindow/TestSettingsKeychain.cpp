// test-env: desktop
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "MessageCapture.h"
#include "ModalAnswerer.h"
#include "SecretTool.h"
#include "TestSupport.h"
#include "core/CredentialStore.h"
#include "core/Paths.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"

// The password and the session token in the private desktop's Secret Service:
// moved there from an older settings file, kept there across starts, and never
// in the file or the log.
class TestSettingsKeychain : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> home;
    QMap<QString, QVariant>& registry() { return Registry::instance()->values; }

    static QString stored(const QString& key)
    {
        QString secret;
        return secretToolLookup(QStringLiteral("KorviDesk"), key, &secret) ? secret : QStringLiteral("<none>");
    }

    std::unique_ptr<MainWindow> start()
    {
        registry().clear();
        return std::make_unique<MainWindow>();
    }

    static void stop(std::unique_ptr<MainWindow>& window)
    {
        window->close();
        window.reset();
    }

    static bool hasNotice(MainWindow* window)
    {
        for (QLabel* label : window->statusBar()->findChildren<QLabel*>()) {
            if (label->text().contains(QLatin1String("cannot be remembered"))) {
                return true;
            }
        }
        return false;
    }

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        TestSupport::useTemporaryHome(*home);
        CredentialStore store;
        QVERIFY(store.remove(QStringLiteral("Password")));
        QVERIFY(store.remove(QStringLiteral("AuthToken")));
    }

    void legacySecretsMoveIntoTheStore()
    {
        MessageCapture log;
        const QString password = QStringLiteral("pässwörd-ünïcode ✓");
        const QString base64 = QString::fromLatin1(password.toUtf8().toBase64());
        QVERIFY(TestSupport::writeSettings(Paths::dataDir(),
            {{QStringLiteral("Application/Started"), false}, {QStringLiteral("API/Password"), base64},
                {QStringLiteral("API/AuthToken"), QStringLiteral("token-5678")}}));

        auto window = start();
        QCOMPARE(registry()[QStringLiteral("Password")].toString(), password);
        QCOMPARE(registry()[QStringLiteral("AuthToken")].toString(), QStringLiteral("token-5678"));
        QCOMPARE(stored(QStringLiteral("Password")), password);
        QCOMPARE(stored(QStringLiteral("AuthToken")), QStringLiteral("token-5678"));
        QVERIFY(!TestSupport::settingsText(Paths::dataDir()).contains(base64));
        QVERIFY(!TestSupport::settingsText(Paths::dataDir()).contains(QLatin1String("token-5678")));
        QVERIFY(!hasNotice(window.get()));
        stop(window);

        // The next start finds both in the store alone.
        auto again = start();
        QCOMPARE(registry()[QStringLiteral("Password")].toString(), password);
        QCOMPARE(registry()[QStringLiteral("AuthToken")].toString(), QStringLiteral("token-5678"));
        stop(again);

        for (const QString& secret : {password, base64, QStringLiteral("token-5678")}) {
            QVERIFY2(!TestSupport::settingsText(Paths::dataDir()).contains(secret), qPrintable(secret));
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        }
        QSettings file(Paths::settingsFile(), QSettings::IniFormat);
        QVERIFY(!file.contains(QStringLiteral("API/Password")));
        QVERIFY(!file.contains(QStringLiteral("API/AuthToken")));
    }

    void closeWritesAndRemovesItems()
    {
        QVERIFY(TestSupport::writeSettings(Paths::dataDir(), {{QStringLiteral("Application/Started"), false}}));
        auto window = start();
        QCOMPARE(registry()[QStringLiteral("Password")].toString(), QString());
        registry()[QStringLiteral("Password")] = QStringLiteral("typed later");
        registry()[QStringLiteral("AuthToken")] = QStringLiteral("session-1");
        // A close that only hides the window writes too.
        window->close();
        QCOMPARE(stored(QStringLiteral("Password")), QStringLiteral("typed later"));
        QCOMPARE(stored(QStringLiteral("AuthToken")), QStringLiteral("session-1"));

        // A sign-out empties the token; the next close removes its item.
        registry()[QStringLiteral("AuthToken")] = QString();
        stop(window);
        QCOMPARE(stored(QStringLiteral("AuthToken")), QStringLiteral("<none>"));
        QCOMPARE(stored(QStringLiteral("Password")), QStringLiteral("typed later"));
        QVERIFY(!TestSupport::settingsText(Paths::dataDir()).contains(QLatin1String("typed later")));
    }

    void firstRunPasswordGoesToTheStore()
    {
        MessageCapture log;
        ModalAnswerer answerer([](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText(QStringLiteral("first ✓"));
            static_cast<QDialog*>(modal)->accept();
        });
        auto window = start();
        QVERIFY(answerer.answered());
        QCOMPARE(stored(QStringLiteral("Password")), QStringLiteral("first ✓"));
        QCOMPARE(registry()[QStringLiteral("Password")].toString(), QStringLiteral("first ✓"));
        stop(window);
        QVERIFY(!TestSupport::settingsText(Paths::dataDir()).contains(QLatin1String("first ✓")));
        QVERIFY(!log.contains(QStringLiteral("first ✓")));
    }
};

QTEST_MAIN(TestSettingsKeychain)
#include "TestSettingsKeychain.moc"
