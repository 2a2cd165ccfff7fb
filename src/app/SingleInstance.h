#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One running program per data directory: the first start holds a lock file
// there and listens on a local socket named after it; a later start asks that
// program to bring its window forward and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);

    // True when this process may run: it now holds the data directory (or the
    // lock cannot be taken at all, which later steps report). False when another
    // running program holds it; that program has been asked to come forward.
    bool claim();

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    void listen();
    void onNewConnection();

    QLockFile lock;
    QString serverName;
    QLocalServer server;
};
