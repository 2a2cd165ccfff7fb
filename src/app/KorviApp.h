#pragma once

#include <QApplication>

class ExitSignals;
class QWidget;

class KorviApp : public QApplication
{
    Q_OBJECT

public:
    KorviApp(int& argc, char** argv);

    // A signal and the session's end leave as "Exit" of the window does.
    static void endOnRequests(const ExitSignals& exitSignals, QWidget* window);
};
