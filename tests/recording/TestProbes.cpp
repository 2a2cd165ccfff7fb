// test-env: desktop
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

#include "TestSupport.h"
#include "TestWindow.h"
#include "recording/Probes.h"
#include "recording/XConnection.h"

namespace {

QString helperPath()
{
    return QFileInfo(TestSupport::toolBinary(QStringLiteral("korvi-testwindow"))).canonicalFilePath();
}

// Windows of this very process, made on a connection of its own and with no
// _NET_WM_PID, so that the probe must find their owner through the server.
class OwnWindows
{
public:
    OwnWindows() { m_c = xcb_connect(nullptr, &m_screen); }
    ~OwnWindows() { xcb_disconnect(m_c); }

    xcb_window_t create(const QByteArray& title)
    {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < m_screen; ++i)
            xcb_screen_next(&screens);
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, screens.data->root, 0, 0, 200, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual, 0, nullptr);
        if (!title.isEmpty())
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                uint32_t(title.size()), title.constData());
        const QByteArray wmClass("korvi-own\0KorviOwn\0", 19);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(wmClass.size()), wmClass.constData());
        xcb_map_window(m_c, w);
        xcb_flush(m_c);
        return w;
    }

    void rename(xcb_window_t window, const QByteArray& title)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            uint32_t(title.size()), title.constData());
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c = nullptr;
    int m_screen = 0;
};

bool activate(xcb_window_t window)
{
    return TestWindow::xdotool({"windowactivate", "--sync", QString::number(window)});
}

} // namespace

class TestProbes : public QObject
{
    Q_OBJECT

private slots:
    void frontApplication();
    void windowWithoutPid();
    void emptyTitleBorrowsNothingFromOtherProcesses();
    void titleFromStackingOrder();
    void untitledTickAsksAgainOnlyAfterChanges();
    void idleTime();
    void reopensLostConnection();
};

void TestProbes::frontApplication()
{
    // A second program file, so that the two helpers differ in path too.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath("korvi-testwindow-second");
    QVERIFY(QFile::copy(helperPath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));

    const QString firstTitle = QString::fromUtf8("Quarterly report \u2014 \u00e9t\u00e9 \u2713");
    TestWindow first;
    TestWindow second;
    QVERIFY(first.start(firstTitle, "KorviAlpha"));
    QVERIFY(second.start("Second window", "KorviBeta", true, copy));

    QVERIFY(first.activate());
    QTRY_COMPARE(macGetRunningApp(), (QStringList {"KorviAlpha", helperPath(), firstTitle}));
    QVERIFY(second.activate());
    QTRY_COMPARE(macGetRunningApp(), (QStringList {"KorviBeta", QFileInfo(copy).canonicalFilePath(), "Second window"}));
    QVERIFY(first.activate());
    QTRY_COMPARE(macGetRunningApp().at(2), firstTitle);
}

void TestProbes::windowWithoutPid()
{
    TestWindow window;
    QVERIFY(window.start("No pid here", "KorviNoPid", false));
    QVERIFY(window.activate());
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("No pid here"));
    const QStringList app = macGetRunningApp();
    QCOMPARE(app.at(0), QStringLiteral("KorviNoPid"));
    // The server names the owner when it can; otherwise the class stands in.
    QCOMPARE(app.at(1), XConnection::shared().hasClientIds() ? helperPath() : QStringLiteral("x11:KorviNoPid"));
}

void TestProbes::emptyTitleBorrowsNothingFromOtherProcesses()
{
    TestWindow named;
    TestWindow unnamed;
    QVERIFY(named.start("Named window", "KorviNamed"));
    QVERIFY(unnamed.start("", "KorviUnnamed"));
    QVERIFY(named.activate());
    QVERIFY(unnamed.activate());
    QTRY_COMPARE(macGetRunningApp(), (QStringList {"KorviUnnamed", helperPath(), QString()}));
}

void TestProbes::titleFromStackingOrder()
{
    OwnWindows own;
    const xcb_window_t back = own.create("Back document");
    const xcb_window_t front = own.create("Front document");
    const xcb_window_t unnamed = own.create(QByteArray());
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();

    QVERIFY(activate(front));
    QVERIFY(activate(back));
    QVERIFY(activate(unnamed));
    // Top first: unnamed, back, front.
    QTRY_COMPARE(macGetRunningApp(), (QStringList {"KorviOwn", self, "Back document"}));

    QVERIFY(activate(front));
    QVERIFY(activate(unnamed));
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("Front document"));

    // A minimised window is not what the user looks at.
    QVERIFY(TestWindow::xdotool({"windowminimize", "--sync", QString::number(front)}));
    QVERIFY(activate(unnamed));
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("Back document"));
}

// Each tick with an untitled front window needs the other windows' titles; the server is asked
// again only about what it reported changed, but what changed is seen at the next tick.
void TestProbes::untitledTickAsksAgainOnlyAfterChanges()
{
    OwnWindows own;
    QList<TestWindow*> others;
    const auto cleanup = qScopeGuard([&others] { qDeleteAll(others); });
    for (int i = 0; i < 6; ++i) {
        others.append(new TestWindow);
        QVERIFY(others.last()->start(QStringLiteral("Other %1").arg(i), "KorviOther"));
    }
    const xcb_window_t back = own.create("Back document");
    const xcb_window_t unnamed = own.create(QByteArray());
    QVERIFY(activate(back));
    QVERIFY(activate(unnamed));
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("Back document"));

    XConnection& x = XConnection::shared();
    const auto requestsOfTick = [&x] {
        const quint64 before = x.requests();
        macGetRunningApp();
        return x.requests() - before;
    };
    QVERIFY(activate(back));
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("Back document"));
    quint64 titled = requestsOfTick();
    QVERIFY(activate(unnamed));
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("Back document"));
    // Other programs of the desktop may change a property now and then: the fewest of a few ticks.
    quint64 untitled = requestsOfTick();
    for (int i = 0; i < 4; ++i)
        untitled = qMin(untitled, requestsOfTick());
    QVERIFY2(
        untitled <= titled + 1, qPrintable(QStringLiteral("%1 requests, %2 with a title").arg(untitled).arg(titled)));

    own.rename(back, "Renamed document");
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("Renamed document"));
    const xcb_window_t newest = own.create("Newest document");
    QVERIFY(activate(newest));
    QVERIFY(activate(unnamed));
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("Newest document"));
}

void TestProbes::idleTime()
{
    QVERIFY(TestWindow::xdotool({"mousemove", "--sync", "321", "123"}));
    // The wait is the point here; its bound only keeps a broken probe from hanging.
    QTRY_VERIFY_WITH_TIMEOUT(macIdleTime() >= 3, 15000);
    const int before = macIdleTime();
    QVERIFY(TestWindow::xdotool({"mousemove", "--sync", "400", "300"}));
    // Input starts the count afresh; how far it got since depends on the machine's load.
    QTRY_VERIFY_WITH_TIMEOUT(macIdleTime() < before, 10000);
}

void TestProbes::reopensLostConnection()
{
    TestWindow window;
    QVERIFY(window.start("Survivor", "KorviSurvivor"));
    QVERIFY(window.activate());
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("Survivor"));

    XConnection& x = XConnection::shared();
    QVERIFY(x.ensure());
    // The server closing on us looks like this from our side.
    QCOMPARE(::shutdown(xcb_get_file_descriptor(x.connection()), SHUT_RD), 0);
    QTest::ignoreMessage(QtWarningMsg, "X11: the connection to the X display was lost; reopening it");
    QTRY_COMPARE(macGetRunningApp().at(2), QStringLiteral("Survivor"));
    QVERIFY(macIdleTime() >= 0);
}

QTEST_MAIN(TestProbes)
#include "TestProbes.moc"
