#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QtGlobal>

// The debug log, opened by main() only when "-debug" is given.
extern QFile log_file;
extern QTextStream log_file_stream;

// Message handler that writes each message as one flushed line of the debug log.
// It writes nothing while the log file is not open, and aborts on a fatal message.
void SimpleLoggingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// One log line, line feed included; empty for a message type the log does not know.
QString formatLogLine(const QDateTime& when, QtMsgType type, const QString& message);

// True when one argument is exactly "-debug".
bool hasDebugSwitch(const QStringList& arguments);
