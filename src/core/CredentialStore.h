#pragma once

#include <QMap>
#include <QString>

namespace QKeychain {
class Job;
}

// Text secrets kept in the desktop's credential store (the Secret Service on
// Linux), one item per key under one service name. The store's jobs are
// asynchronous; each call here waits for its job in a local event loop, with a
// time-out, so a write made while the window closes is not lost.
//
// When no store answers, the store is taken as missing for the rest of the run:
// later calls return at once and the values are kept in memory only.
// Nothing secret is ever logged, only item names and errors.
class CredentialStore
{
public:
    explicit CredentialStore(const QString& serviceName = QStringLiteral("KorviDesk"), int waitMs = 20000);

    // The item's text; empty when the item is missing or the store fails.
    QString read(const QString& key);
    // Stores the text under the key; an empty text removes the item. False when the store fails.
    bool write(const QString& key, const QString& value);
    bool remove(const QString& key);

    bool isAvailable() const { return available; }
    // True exactly once, the first time after the store was found missing,
    // so the user is told once that the password cannot be remembered.
    bool takeUnavailableNotice();

private:
    enum class Outcome
    {
        Done,
        NotFound,
        Failed
    };
    // Runs the job to its end or the time-out; a read job's text goes to *text.
    Outcome run(QKeychain::Job* job, const char* what, QString* text = nullptr);

    QString service;
    int timeoutMs;
    bool available = true;
    // What the run has stored since the store went missing.
    QMap<QString, QString> memory;
    bool noticePending = false;
};
