#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a request to end the program the normal
// way, on the event loop. The handler only writes one byte to a socket pair; a
// second signal while that request is pending ends the process at once.
class ExitSignals : public QObject
{
    Q_OBJECT

public:
    explicit ExitSignals(QObject* parent = nullptr);

    // Installs the handlers; a signal that comes before an ExitSignals object
    // listens waits in the socket until one does. False when the pair cannot be made.
    static bool installHandlers();
    // The socket end that becomes readable when a signal came, or -1.
    static int readEnd();

Q_SIGNALS:
    void exitRequested();

private:
    void onReadable();

    QSocketNotifier* notifier = nullptr;
};
