#include "ExitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int fds[2] = {-1, -1};
volatile sig_atomic_t exitPending = 0;
const int handled[] = {SIGTERM, SIGHUP, SIGINT};

// Only async-signal-safe calls here.
void onSignal(int number)
{
    if (exitPending) {
        // The user or the system insists: no second orderly exit.
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    exitPending = 1;
    const int saved = errno;
    const char byte = char(number);
    if (write(fds[1], &byte, 1) < 0) {
        // Nothing can be reported from here; the pair is never full with one byte.
    }
    errno = saved;
}
} // namespace

ExitSignals::ExitSignals(QObject* parent)
    : QObject(parent)
{
    if (fds[0] < 0) {
        return;
    }
    notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ExitSignals::onReadable);
}

bool ExitSignals::installHandlers()
{
    if (fds[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        fds[0] = fds[1] = -1;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : handled) {
        sigaddset(&action.sa_mask, number);
    }
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int number : handled) {
        ok = sigaction(number, &action, nullptr) == 0 && ok;
    }
    return ok;
}

int ExitSignals::readEnd()
{
    return fds[0];
}

void ExitSignals::onReadable()
{
    char bytes[16];
    while (read(fds[0], bytes, sizeof bytes) > 0) { }
    Q_EMIT exitRequested();
}
