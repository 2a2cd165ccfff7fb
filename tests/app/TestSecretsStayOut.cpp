// test-env: desktop
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "SecretTool.h"
#include "TestSupport.h"
#include "core/CredentialStore.h"

// The program itself, with its debug log on, started on an older settings file
// that still holds the password and the token, and closed by the user.
class TestSecretsStayOut : public QObject
{
    Q_OBJECT

private:
    static QString run(const QStringList& arguments, QProcess& process)
    {
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForFinished(20000) || process.exitCode() != 0) {
            return QString();
        }
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        CredentialStore store;
        QVERIFY(store.remove(QStringLiteral("Password")));
        QVERIFY(store.remove(QStringLiteral("AuthToken")));
    }

    void noSecretInTheFileOrTheLog_data()
    {
        QTest::addColumn<bool>("withStore");
        QTest::newRow("with a credential store") << true;
        QTest::newRow("without a credential store") << false;
    }

    void noSecretInTheFileOrTheLog()
    {
        QFETCH(bool, withStore);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString dataDir = home.path() + QStringLiteral("/data/KorviDesk");
        const QString iniFile = dataDir + QStringLiteral("/korvidesk.ini");
        const QString logFile = dataDir + QStringLiteral("/debug.log");
        const QString password = QStringLiteral("Pässwort-0815");
        const QString base64 = QString::fromLatin1(password.toUtf8().toBase64());
        const QString token = QStringLiteral("tok-abcdef-4711");
        QVERIFY(QDir().mkpath(dataDir));
        {
            QSettings ini(iniFile, QSettings::IniFormat);
            ini.setValue(QStringLiteral("API/Password"), base64);
            ini.setValue(QStringLiteral("API/AuthToken"), token);
            ini.setValue(QStringLiteral("Application/Started"), false);
            ini.setValue(QStringLiteral("Application/CloseToTray"), false);
        }

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        if (!withStore) {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/korvi-bus"));
        }
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(TestSupport::korvideskBinary(), {QStringLiteral("-debug")});
        QVERIFY(program.waitForStarted());

        // The user closes the window with the window manager's Alt+F4.
        QProcess xdotool;
        const QString windowId = TestSupport::findMainWindow(program.processId());
        QVERIFY2(!windowId.isEmpty(), "the program's window did not appear");
        run({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId, QStringLiteral("key"),
                QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")},
            xdotool);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QByteArray ini = readAll(iniFile);
        const QByteArray log = readAll(logFile);
        QVERIFY(ini.contains("Started=false"));
        for (const QString& secret : {password, base64, token}) {
            QVERIFY2(!ini.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!log.contains(secret.toUtf8()), qPrintable(secret));
        }
        QVERIFY(!ini.contains("Password"));
        QVERIFY(!ini.contains("AuthToken"));

        QString stored;
        if (withStore) {
            QVERIFY(secretToolLookup(QStringLiteral("KorviDesk"), QStringLiteral("Password"), &stored));
            QCOMPARE(stored, password);
            QVERIFY(secretToolLookup(QStringLiteral("KorviDesk"), QStringLiteral("AuthToken"), &stored));
            QCOMPARE(stored, token);
        } else {
            QVERIFY(!secretToolLookup(QStringLiteral("KorviDesk"), QStringLiteral("Password"), &stored));
            // Said once, naming the item and not its value.
            QCOMPARE(log.count("cannot be remembered"), 1);
            QVERIFY(log.contains("item \"Password\""));
        }
    }
};

QTEST_GUILESS_MAIN(TestSecretsStayOut)
#include "TestSecretsStayOut.moc"
