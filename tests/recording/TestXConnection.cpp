#include <QTest>

#include "recording/Probes.h"
#include "recording/XConnection.h"

namespace {

QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith("X11:"))
        warnings << message;
}

} // namespace

// Without a reachable X display the probes must give their empty values, say so
// once in the log and go on.
class TestXConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void noDisplay();
    void unreachableDisplay();

private:
    QtMessageHandler m_previous = nullptr;
};

void TestXConnection::initTestCase()
{
    // The test desktop sets DISPLAY; this test is about a session without one.
    qunsetenv("DISPLAY");
    m_previous = qInstallMessageHandler(collect);
}

void TestXConnection::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestXConnection::init()
{
    warnings.clear();
}

void TestXConnection::noDisplay()
{
    for (int tick = 0; tick < 3; ++tick) {
        QCOMPARE(macGetRunningApp(), (QStringList {QString(), QString(), QString()}));
        QCOMPARE(macIdleTime(), 0);
    }
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains("no X display"), qPrintable(warnings.first()));
}

void TestXConnection::unreachableDisplay()
{
    XConnection x(":4711");
    x.setRetryInterval(0);
    for (int attempt = 0; attempt < 3; ++attempt) {
        QVERIFY(!x.ensure());
        QVERIFY(!x.roundTrip());
    }
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(":4711"), qPrintable(warnings.first()));
}

QTEST_GUILESS_MAIN(TestXConnection)
#include "TestXConnection.moc"
