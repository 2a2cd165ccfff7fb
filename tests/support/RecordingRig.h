#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "FakeSamplingSources.h"

class MainWindow;

// A recording main window on a data directory of its own, fed by fake sources.
class RecordingRig
{
public:
    // The data directory goes below `parent`, the system's temporary folder by default.
    explicit RecordingRig(const QString& parent = QString());
    ~RecordingRig();

    bool isValid() const { return home.isValid(); }
    QString dataHome() const { return home.path(); }

    // Points the data directory and the sampling at this rig and opens a window.
    void openWindow();
    // Opens the window on the service at `serviceUrl`, refusing every dialog
    // the start-up shows; true once the start-up has come to its end.
    bool openOn(const QString& serviceUrl);
    // Destroys the window, which is how the program ends.
    void closeWindow();
    // One sampling tick, `seconds` after the previous one.
    bool tick(int seconds = 1);
    // One tick that sees a new front window, so it writes the open period.
    bool switchTo(const QString& title, int seconds = 1);

    FakeSamplingSources sources;
    std::unique_ptr<MainWindow> window;

private:
    QTemporaryDir home;
};
