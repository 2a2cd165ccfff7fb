#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include "mainwindow/SettingsDialog.h"

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private:
    template<typename T> static T* child(SettingsDialog& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QLatin1String(name));
        Q_ASSERT(widget);
        return widget;
    }

    static void fill(SettingsDialog& dialog, bool proxy, bool away)
    {
        dialog.awayLimit = 5;
        dialog.awayEnabled = away;
        dialog.accountName = QStringLiteral("me@example.org");
        dialog.accountPassword = QStringLiteral("pässwörd 1");
        dialog.proxyEnabled = proxy;
        dialog.proxyHost = QStringLiteral(" proxy.local ");
        dialog.proxyPort = QStringLiteral("80x");
        dialog.sslEnabled = true;
        dialog.closeToTray = true;
        dialog.minimizeToTray = false;
        dialog.singleClickTrayOpen = true;
    }

private Q_SLOTS:
    void awayLimitIsClamped_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -4 << 1;
        QTest::newRow("lowest") << 1 << 1;
        QTest::newRow("inside") << 42 << 42;
        QTest::newRow("highest") << 99 << 99;
        QTest::newRow("above") << 120 << 99;
    }

    void awayLimitIsClamped()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        SettingsDialog dialog;
        fill(dialog, false, true);
        dialog.awayLimit = stored;
        dialog.putData();
        QCOMPARE(child<QSpinBox>(dialog, "spinAwayLimit")->value(), shown);
        dialog.getData();
        QCOMPARE(dialog.awayLimit, shown);
    }

    void fieldsRoundTripUnchanged_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<bool>("away");
        QTest::newRow("proxy on, away on") << true << true;
        QTest::newRow("proxy off, away off") << false << false;
    }

    void fieldsRoundTripUnchanged()
    {
        QFETCH(bool, proxy);
        QFETCH(bool, away);
        SettingsDialog dialog;
        fill(dialog, proxy, away);
        dialog.minimizeToTray = true;
        dialog.singleClickTrayOpen = false;
        dialog.putData();

        QCOMPARE(child<QLineEdit>(dialog, "editProxyHost")->isEnabled(), proxy);
        QCOMPARE(child<QLineEdit>(dialog, "editProxyPort")->isEnabled(), proxy);
        QCOMPARE(child<QSpinBox>(dialog, "spinAwayLimit")->isEnabled(), away);
        // Away detection off disables the limit and nothing else.
        QVERIFY(child<QCheckBox>(dialog, "checkAwayEnabled")->isEnabled());
        QVERIFY(child<QLineEdit>(dialog, "editUsername")->isEnabled());
        QCOMPARE(child<QLineEdit>(dialog, "editPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(dialog, "editPassword")->text(), QStringLiteral("pässwörd 1"));

        dialog.getData();
        QCOMPARE(dialog.awayEnabled, away);
        QCOMPARE(dialog.awayLimit, 5);
        QCOMPARE(dialog.accountName, QStringLiteral("me@example.org"));
        QCOMPARE(dialog.accountPassword, QStringLiteral("pässwörd 1"));
        QCOMPARE(dialog.proxyEnabled, proxy);
        QCOMPARE(dialog.proxyHost, QStringLiteral(" proxy.local "));
        QCOMPARE(dialog.proxyPort, QStringLiteral("80x"));
        QCOMPARE(dialog.sslEnabled, true);
        QCOMPARE(dialog.closeToTray, true);
        QCOMPARE(dialog.minimizeToTray, true);
        QCOMPARE(dialog.singleClickTrayOpen, false);
    }

    void noteHiddenUntilTheUserChangesTheConnection_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("ssl") << QStringLiteral("checkSslEnabled");
        QTest::newRow("proxy on and off") << QStringLiteral("checkProxyEnabled");
        QTest::newRow("address") << QStringLiteral("editProxyHost");
        QTest::newRow("port") << QStringLiteral("editProxyPort");
    }

    void noteHiddenUntilTheUserChangesTheConnection()
    {
        QFETCH(QString, control);
        SettingsDialog dialog;
        fill(dialog, true, true);
        dialog.putData();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* note = child<QLabel>(dialog, "labelProxyNote");
        QVERIFY(!note->isVisible());

        if (auto* box = dialog.findChild<QCheckBox*>(control)) {
            // Undoing the change keeps the note.
            box->click();
            box->click();
        } else {
            auto* edit = dialog.findChild<QLineEdit*>(control);
            QVERIFY(edit);
            QTest::keyClick(edit, Qt::Key_1);
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        QVERIFY(note->isVisible());

        // Opening again starts hidden.
        dialog.putData();
        QVERIFY(!note->isVisible());
    }

    void proxyBoxEnablesTheFields()
    {
        SettingsDialog dialog;
        fill(dialog, false, true);
        dialog.putData();
        auto* box = child<QCheckBox>(dialog, "checkProxyEnabled");
        box->click();
        QVERIFY(child<QLineEdit>(dialog, "editProxyHost")->isEnabled());
        QVERIFY(child<QLineEdit>(dialog, "editProxyPort")->isEnabled());
        child<QCheckBox>(dialog, "checkAwayEnabled")->click();
        QVERIFY(!child<QSpinBox>(dialog, "spinAwayLimit")->isEnabled());
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "TestSettingsDialog.moc"
