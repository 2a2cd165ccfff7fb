#pragma once

#include <QApplication>

class ExitSignals;
class QWidget;

class KorviApp : public QApplication
{
    Q_OBJECT

public:
    KorviApp(int& argc, char** argv);

    // Before the window exists nothing is recorded: a signal ends the program at once.
    static QMetaObject::Connection endAtOnceOnRequests(const ExitSignals& exitSignals);
    // A signal and the session's end leave as "Exit" of the window does.
    static void endOnRequests(const ExitSignals& exitSignals, QWidget* window);
};
