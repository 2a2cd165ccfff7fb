#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/UpdateOutcome.h"

class QNetworkAccessManager;
class QNetworkReply;

// One fetch of the update feed and its comparison with the running version.
// It only reads the feed: nothing it names is downloaded or run.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    // The feed is small; anything bigger is not our feed.
    static constexpr qint64 MaxFeedSize = qint64(1024) * 1024;

    UpdateCheck(QNetworkAccessManager* network, const QUrl& feed, const QString& runningVersion, int timeoutMs,
        QObject* parent = nullptr);
    ~UpdateCheck() override;

    // Sends the request; finished() follows once, never from within start().
    void start();

    // The answer shown to the user, as rich text.
    static QString messageText(const UpdateOutcome& outcome);

Q_SIGNALS:
    void finished(const UpdateOutcome& outcome);

private:
    void onReplyFinished();
    void onTimeout();
    void onDownloadProgress(qint64 received, qint64 total);
    void finish(const UpdateOutcome& outcome);
    UpdateOutcome failure(const QString& error) const;

    QNetworkAccessManager* manager;
    QUrl feedUrl;
    QString currentVersion;
    QTimer timer;
    QPointer<QNetworkReply> reply;
    bool timedOut = false;
    bool tooLarge = false;
    bool done = false;
};
