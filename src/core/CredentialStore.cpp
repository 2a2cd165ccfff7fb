#include "CredentialStore.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

CredentialStore::CredentialStore(const QString& serviceName, int waitMs)
    : service(serviceName)
    , timeoutMs(waitMs)
{
}

QString CredentialStore::read(const QString& key)
{
    if (!available) {
        return memory.value(key);
    }
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    QString value;
    return run(job, "read", &value) == Outcome::Done ? value : QString();
}

bool CredentialStore::write(const QString& key, const QString& value)
{
    if (value.isEmpty()) {
        return remove(key);
    }
    if (available) {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(value);
        if (run(job, "write") == Outcome::Done) {
            return true;
        }
    }
    memory.insert(key, value);
    return false;
}

bool CredentialStore::remove(const QString& key)
{
    memory.remove(key);
    if (!available) {
        return false;
    }
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    // Removing an item that is not there leaves the store as wanted.
    return run(job, "remove") != Outcome::Failed;
}

bool CredentialStore::takeUnavailableNotice()
{
    const bool pending = noticePending;
    noticePending = false;
    return pending;
}

CredentialStore::Outcome CredentialStore::run(QKeychain::Job* job, const char* what, QString* text)
{
    const QString item = job->key();
    // A plain-text copy in a settings file is exactly what the store is for avoiding.
    job->setInsecureFallback(false);
    // The job deletes itself once finished, also when it finishes after our time-out.
    job->setAutoDelete(true);

    QEventLoop loop;
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        finished = true;
        error = job->error();
        errorText = job->errorString();
        if (text && error == QKeychain::NoError) {
            *text = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
        }
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    if (finished && error == QKeychain::NoError) {
        return Outcome::Done;
    }
    if (finished && error == QKeychain::EntryNotFound) {
        return Outcome::NotFound;
    }
    if (!finished) {
        qDebug() << "credential store: no answer to" << what << "of item" << item << "within" << timeoutMs << "ms";
    } else {
        qDebug() << "credential store:" << what << "of item" << item << "failed:" << errorText;
    }
    if (available) {
        available = false;
        noticePending = true;
        qDebug() << "credential store unavailable: the password cannot be remembered";
    }
    return Outcome::Failed;
}
