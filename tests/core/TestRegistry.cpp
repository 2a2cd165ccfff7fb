#include <QNetworkAccessManager>
#include <QTest>
#include <QThread>

#include "core/Registry.h"

class TestRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneObject();
    void missingKeyReadsEmptyAndStays();
    void deletedManagerReadsNull();
};

void TestRegistry::oneObject()
{
    // Many threads asking at once for the first time still share one object.
    QList<QThread*> threads;
    QList<Registry*> seen(16, nullptr);
    for (Registry*& slot : seen) {
        threads << QThread::create([&slot] { slot = Registry::instance(); });
    }
    for (QThread* thread : threads) {
        thread->start();
    }
    for (QThread* thread : threads) {
        QVERIFY(thread->wait(10000));
        delete thread;
    }
    QVERIFY(seen[0] != nullptr);
    for (Registry* registry : seen) {
        QCOMPARE(registry, seen[0]);
    }
    QCOMPARE(Registry::instance(), seen[0]);
    QVERIFY(Registry::instance()->networkManager == nullptr);
}

void TestRegistry::missingKeyReadsEmptyAndStays()
{
    auto& values = Registry::instance()->values;
    QVERIFY(!values.contains(QStringLiteral("isLoggedIn")));
    QCOMPARE(values[QStringLiteral("isLoggedIn")].toBool(), false);
    QVERIFY(values.contains(QStringLiteral("isLoggedIn")));
    QVERIFY(!values.value(QStringLiteral("isLoggedIn")).isValid());
    QCOMPARE(values[QStringLiteral("IdleLimit")].toInt(), 0);
    QCOMPARE(values[QStringLiteral("Username")].toString(), QString());
    QCOMPARE(values[QStringLiteral("IgnoredApps")].toStringList(), QStringList());
    QVERIFY(values[QStringLiteral("AuthUser")].toMap().isEmpty());
    QVERIFY(values[QStringLiteral("mapTaskNames")].toMap().isEmpty());
    QVERIFY(values[QStringLiteral("UnlinkedListState")].toByteArray().isEmpty());
    // Reading again gives the same.
    QCOMPARE(values[QStringLiteral("isLoggedIn")].toBool(), false);
}

void TestRegistry::deletedManagerReadsNull()
{
    // Whoever owns the manager deletes it; nobody else has to tell the Registry.
    auto* manager = new QNetworkAccessManager;
    Registry::instance()->networkManager = manager;
    QVERIFY(Registry::instance()->networkManager == manager);
    delete manager;
    QVERIFY(Registry::instance()->networkManager == nullptr);
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "TestRegistry.moc"
