#include "KorviApp.h"

#include <QDebug>
#include <QWidget>

#include <cstdlib>

#include "app/ExitSignals.h"
#include "mainwindow/ScreenFit.h"

KorviApp::KorviApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Long project and task names must not push a dialog's buttons off the screen.
    installEventFilter(new ScreenFit(this));
}

QMetaObject::Connection KorviApp::endAtOnceOnRequests(const ExitSignals& exitSignals)
{
    return QObject::connect(&exitSignals, &ExitSignals::exitRequested, qApp, [] {
        qDebug() << "asked to end before the main window exists: nothing is recorded yet";
        // The first-start dialog may be open in a loop of its own; a session that ends must not wait for it.
        std::_Exit(0);
    });
}

void KorviApp::endOnRequests(const ExitSignals& exitSignals, QWidget* window)
{
    const auto exitProgram = [window] { QMetaObject::invokeMethod(window, "on_actionExit_triggered"); };
    QObject::connect(&exitSignals, &ExitSignals::exitRequested, window, exitProgram);
    // The session manager ends the session: leave as "Exit" does, not hidden in the tray.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, window, exitProgram, Qt::DirectConnection);
}
