#include "KorviApp.h"

#include <QWidget>

#include "app/ExitSignals.h"
#include "mainwindow/ScreenFit.h"

KorviApp::KorviApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Long project and task names must not push a dialog's buttons off the screen.
    installEventFilter(new ScreenFit(this));
}

void KorviApp::endOnRequests(const ExitSignals& exitSignals, QWidget* window)
{
    const auto exitProgram = [window] { QMetaObject::invokeMethod(window, "on_actionExit_triggered"); };
    QObject::connect(&exitSignals, &ExitSignals::exitRequested, window, exitProgram);
    // The session manager ends the session: leave as "Exit" does, not hidden in the tray.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, window, exitProgram, Qt::DirectConnection);
}
