#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace {
const QByteArray showRequest("show\n");
// Any client of this user can connect: it gets one short line in a short time,
// so that a flood or a silent client neither grows the program nor holds it.
constexpr qint64 maxRequestBytes = 64;
constexpr int requestWaitMs = 2000;
// A socket address holds little more than a hundred bytes.
constexpr int maxSocketPath = 100;

// A private folder for the socket when there is one: in the shared temporary
// folder another user could take the name first.
QString socketName(const QString& lockPath)
{
    QString id = QStringLiteral("korvidesk-")
        + QString::fromLatin1(
            QCryptographicHash::hash(QFileInfo(lockPath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .left(16));
    for (const QString& dir : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QFileInfo(lockPath).absolutePath()}) {
        QString path = dir + QLatin1Char('/') + id;
        if (!dir.isEmpty() && QFileInfo(dir).isDir() && path.toLocal8Bit().size() < maxSocketPath) {
            return path;
        }
    }
    return id;
}
} // namespace

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent)
    , lock(dataDir + QStringLiteral("/korvidesk.lock"))
    , serverName(socketName(dataDir + QStringLiteral("/korvidesk.lock")))
{
    // A lock is taken from its holder only when that process is gone, never for its age.
    lock.setStaleLockTime(0);
    connect(&server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

bool SingleInstance::claim()
{
    if (lock.tryLock(0)) {
        listen();
        return true;
    }
    if (lock.error() != QLockFile::LockFailedError) {
        qWarning() << "Could not take the lock of the data directory; more than one program may run on it";
        return true;
    }
    // The holder takes its lock before it listens, so it may still be starting.
    const QDeadlineTimer deadline(10000);
    do {
        QLocalSocket socket;
        socket.connectToServer(serverName);
        if (socket.waitForConnected(500)) {
            socket.write(showRequest);
            socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
            return false;
        }
        if (lock.tryLock(0)) {
            // The holder ended meanwhile.
            listen();
            return true;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    qWarning() << "Another program holds the data directory but does not answer";
    return false;
}

void SingleInstance::listen()
{
    // Whatever socket is there was left by a process that no longer holds the lock.
    QLocalServer::removeServer(serverName);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(serverName)) {
        qWarning() << "A second start cannot reach this program:" << server.errorString();
    }
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->setReadBufferSize(maxRequestBytes);
        const auto close = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        const auto answer = [this, socket, close] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= maxRequestBytes) {
                    close();
                }
                return;
            }
            // The one request there is; anything else is ignored.
            if (socket->readLine(maxRequestBytes + 1) == showRequest) {
                Q_EMIT activationRequested();
            }
            close();
        };
        connect(socket, &QLocalSocket::readyRead, this, answer);
        QTimer::singleShot(requestWaitMs, socket, close);
        answer();
    }
}
