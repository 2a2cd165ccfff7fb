// test-env: desktop
#include <QtTest>

#include "MessageCapture.h"
#include "SecretTool.h"
#include "core/CredentialStore.h"

// The credential store against the private desktop's unlocked Secret Service.
class TestCredentialStore : public QObject
{
    Q_OBJECT

private:
    const QString service = QStringLiteral("KorviDeskStoreTest");

private Q_SLOTS:
    void writeReadRemove_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("ascii") << QStringLiteral("s3cret");
        QTest::newRow("outside ascii, blanks") << QStringLiteral(" pässwörd ✓ ");
    }

    void writeReadRemove()
    {
        QFETCH(QString, secret);
        MessageCapture log;
        CredentialStore store(service);
        QVERIFY(store.write(QStringLiteral("Password"), secret));
        QString found;
        QVERIFY(secretToolLookup(service, QStringLiteral("Password"), &found));
        QCOMPARE(found, secret);
        QCOMPARE(store.read(QStringLiteral("Password")), secret);
        // A second store, as at the next start.
        QCOMPARE(CredentialStore(service).read(QStringLiteral("Password")), secret);

        QVERIFY(store.write(QStringLiteral("Password"), QString()));
        QVERIFY(!secretToolLookup(service, QStringLiteral("Password"), &found));
        QCOMPARE(store.read(QStringLiteral("Password")), QString());
        QVERIFY(store.isAvailable());
        QVERIFY(!store.takeUnavailableNotice());
        QVERIFY(!log.contains(secret));
    }

    void missingItemIsEmptyNotAFailure()
    {
        CredentialStore store(service);
        QCOMPARE(store.read(QStringLiteral("NeverWritten")), QString());
        QVERIFY(store.remove(QStringLiteral("NeverWritten")));
        QVERIFY(store.isAvailable());
    }

    void unansweredStoreIsGivenUpOnce()
    {
        MessageCapture log;
        // No store answers within no time at all.
        CredentialStore store(service, 0);
        QVERIFY(!store.write(QStringLiteral("Token"), QStringLiteral("tok-1")));
        QVERIFY(!store.isAvailable());
        QVERIFY(store.takeUnavailableNotice());
        QVERIFY(!store.takeUnavailableNotice());
        // Kept for this run.
        QCOMPARE(store.read(QStringLiteral("Token")), QStringLiteral("tok-1"));
        QVERIFY(!store.write(QStringLiteral("Token"), QStringLiteral("tok-2")));
        QCOMPARE(store.read(QStringLiteral("Token")), QStringLiteral("tok-2"));
        store.remove(QStringLiteral("Token"));
        QCOMPARE(store.read(QStringLiteral("Token")), QString());

        QCOMPARE(log.messages().filter(QStringLiteral("cannot be remembered")).size(), 1);
        QVERIFY(log.contains(QStringLiteral("\"Token\"")));
        QVERIFY(!log.contains(QStringLiteral("tok-")));
        // The store runs one job at a time, so this waits for the late write and undoes it.
        QVERIFY(CredentialStore(service).remove(QStringLiteral("Token")));
        QString found;
        QVERIFY(!secretToolLookup(service, QStringLiteral("Token"), &found));
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "TestCredentialStore.moc"
