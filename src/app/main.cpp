#include <QStringList>

#include "KorviConfig.h"
#include "app/CocoaInitializer.h"
#include "app/ExitSignals.h"
#include "app/GlintAutoUpdater.h"
#include "app/KorviApp.h"
#include "app/SimpleLoggingHandler.h"
#include "app/SingleInstance.h"
#include "app/StartupSteps.h"
#include "core/Paths.h"
#include "mainwindow/MainWindow.h"

int main(int argc, char* argv[])
{
    StartupSteps::begin();
    KorviApp app(argc, argv);
    // From here a logout or shutdown ends the program the normal way, writing the open period.
    ExitSignals::installHandlers();
    // Heard in every event loop from here on, the first-start dialog's too.
    ExitSignals exitSignals;
    const QMetaObject::Connection beforeWindow = KorviApp::endAtOnceOnRequests(exitSignals);

    if (hasDebugSwitch(QCoreApplication::arguments())) {
        log_file.setFileName(Paths::logFile());
        // Before the first run has made the data directory this fails, and that run logs nothing.
        if (log_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            Paths::restrictToOwner(Paths::logFile());
        }
        log_file_stream.setDevice(&log_file);
        qInstallMessageHandler(SimpleLoggingHandler);
        StartupSteps::enable();
    }
    StartupSteps::reached("application made");

    // One program per data directory, or every period would be written twice.
    // A directory that cannot be made is reported by the settings step.
    SingleInstance instance(Paths::dataDir());
    if (Paths::ensureDataDir() && !instance.claim()) {
        return 0;
    }

    MainWindow window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
        [&window] { QMetaObject::invokeMethod(&window, "onTrayMenuShow"); });
    // Signals that came during the rest of the start are answered once the event loop runs.
    QObject::disconnect(beforeWindow);
    KorviApp::endOnRequests(exitSignals, &window);
    window.show();
    StartupSteps::reached("window shown");
    StartupSteps::reachedWhenMapped(window.windowHandle());

    const CocoaInitializer cocoa;

    GlintAutoUpdater autoUpdater(QStringLiteral(KORVI_UPDATE_URL "/downloads/korvidesk/korvidesk-mac.xml"));
    updater = &autoUpdater;
    autoUpdater.checkForUpdatesInBackground();

    const int result = KorviApp::exec();

    // The bridge goes first; what the window does while it is destroyed finds none.
    updater = nullptr;
    log_file.close();
    return result;
}
