#include "SimpleLoggingHandler.h"

#include <QMutex>

#include <cstdlib>

QFile log_file;
QTextStream log_file_stream;

QString formatLogLine(const QDateTime& when, QtMsgType type, const QString& message)
{
    const char* kind = nullptr;
    switch (type) {
    case QtDebugMsg:
        kind = " ";
        break;
    case QtWarningMsg:
        kind = " Warning: ";
        break;
    case QtCriticalMsg:
        kind = " Critical: ";
        break;
    case QtFatalMsg:
        kind = " Fatal: ";
        break;
    default:
        return QString();
    }
    return when.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) + QLatin1String(kind) + message + QLatin1Char('\n');
}

void SimpleLoggingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(context)
    const QString line = formatLogLine(QDateTime::currentDateTime(), type, message);
    if (line.isEmpty()) {
        return;
    }
    // Qt's network and D-Bus threads log too: one line at a time, whole.
    static QMutex lock;
    const QMutexLocker locked(&lock);
    if (log_file.isOpen()) {
        log_file_stream << line;
        log_file_stream.flush();
    }
    if (type == QtFatalMsg) {
        std::abort();
    }
}

bool hasDebugSwitch(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("-debug"), Qt::CaseSensitive);
}
