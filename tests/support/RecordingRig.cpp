#include "RecordingRig.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "TestSupport.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"

RecordingRig::RecordingRig(const QString& parent)
    : home(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/korvi-XXXXXX")
                            : parent + QStringLiteral("/korvi-XXXXXX"))
{
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
}

RecordingRig::~RecordingRig()
{
    closeWindow();
}

void RecordingRig::openWindow()
{
    closeWindow();
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // The window takes its options from the settings file: the away options a
    // test has set go there, and a file in place keeps the first-run dialog away.
    QVariantMap options {{QStringLiteral("Application/Started"), true}};
    const QMap<QString, QVariant>& values = Registry::instance()->values;
    if (values.value(QStringLiteral("IdleEnabled")).isValid()) {
        options.insert(QStringLiteral("Application/IdleEnabled"), values.value(QStringLiteral("IdleEnabled")));
    }
    if (values.value(QStringLiteral("IdleLimit")).isValid()) {
        options.insert(QStringLiteral("Application/IdleLimit"), values.value(QStringLiteral("IdleLimit")));
    }
    TestSupport::writeSettings(home.path() + QStringLiteral("/KorviDesk"), options);
    SamplingSources::setInstance(&sources);
    window = std::make_unique<MainWindow>();
}

bool RecordingRig::openOn(const QString& serviceUrl)
{
    QTimer refuser;
    QObject::connect(&refuser, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    refuser.start(20);
    if (!TestSupport::writeSettings(home.path() + QStringLiteral("/KorviDesk"),
            {{QStringLiteral("API/Url"), serviceUrl}, {QStringLiteral("API/SslEnabled"), false}}))
        return false;
    openWindow();
    // The start-up runs in one go from the event loop, so once the status
    // bar shows any text it has come to its end.
    if (!QTest::qWaitFor([this] { return !window->statusBar()->currentMessage().isEmpty(); }))
        return false;
    // A sign-in dialog queued by that pass opens only now; the refuser has to see it.
    QTest::qWait(50);
    return true;
}

void RecordingRig::closeWindow()
{
    if (window) {
        SamplingSources::setInstance(&sources);
        window.reset();
    }
}

bool RecordingRig::tick(int seconds)
{
    sources.advance(seconds);
    return window && QMetaObject::invokeMethod(window.get(), "updateApps");
}

bool RecordingRig::switchTo(const QString& title, int seconds)
{
    sources.front(sources.app.value(0), sources.app.value(1), title);
    return tick(seconds);
}
