#include "RecordingRig.h"

#include <QDir>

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
    SamplingSources::setInstance(&sources);
    window = std::make_unique<MainWindow>();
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
