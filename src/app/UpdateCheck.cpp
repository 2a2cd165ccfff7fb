#include "UpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "app/UpdateFeed.h"

UpdateCheck::UpdateCheck(
    QNetworkAccessManager* network, const QUrl& feed, const QString& runningVersion, int timeoutMs, QObject* parent)
    : QObject(parent)
    , manager(network)
    , feedUrl(feed)
    , currentVersion(runningVersion)
{
    timer.setSingleShot(true);
    timer.setInterval(timeoutMs);
    connect(&timer, &QTimer::timeout, this, &UpdateCheck::onTimeout);
}

UpdateCheck::~UpdateCheck()
{
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UpdateCheck::start()
{
    const QString scheme = feedUrl.scheme().toLower();
    if (!feedUrl.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        const UpdateOutcome outcome
            = failure(tr("The update feed address \"%1\" is not a web address.").arg(feedUrl.toDisplayString()));
        QTimer::singleShot(0, this, [this, outcome] { finish(outcome); });
        return;
    }

    QNetworkRequest request(feedUrl);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("KorviDesk/") + currentVersion);
    // A redirect may not lead from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    reply = manager->get(request);
    connect(reply, &QNetworkReply::finished, this, &UpdateCheck::onReplyFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &UpdateCheck::onDownloadProgress);
    // The whole exchange is bounded, not just the pauses in it.
    timer.start();
}

void UpdateCheck::onTimeout()
{
    if (reply) {
        timedOut = true;
        reply->abort();
    }
}

void UpdateCheck::onDownloadProgress(qint64 received, qint64 total)
{
    if (reply && (received > MaxFeedSize || total > MaxFeedSize)) {
        tooLarge = true;
        reply->abort();
    }
}

void UpdateCheck::onReplyFinished()
{
    if (done || !reply) {
        return;
    }
    timer.stop();
    QNetworkReply* r = reply;
    reply = nullptr;
    r->deleteLater();

    if (timedOut) {
        finish(failure(tr("The update server did not answer within %1 seconds.").arg(timer.interval() / 1000.0)));
        return;
    }
    if (tooLarge) {
        finish(failure(tr("The update feed is larger than %1 KiB.").arg(MaxFeedSize / 1024)));
        return;
    }
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        const QString reason = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().simplified();
        const QString answer = reason.isEmpty() ? QString::number(status.toInt())
                                                : QString::number(status.toInt()) + QLatin1Char(' ') + reason;
        finish(failure(tr("The update server answered HTTP %1.").arg(answer)));
        return;
    }
    if (r->error() != QNetworkReply::NoError) {
        finish(failure(tr("The update server could not be reached: %1.").arg(r->errorString())));
        return;
    }

    UpdateFeed::Release newest;
    QString error;
    if (!UpdateFeed::newestRelease(r->read(MaxFeedSize + 1), &newest, &error)) {
        finish(failure(error));
        return;
    }
    UpdateOutcome outcome;
    outcome.currentVersion = currentVersion;
    outcome.newestVersion = newest.version;
    outcome.link = newest.link;
    outcome.notes = newest.notes;
    outcome.kind = UpdateFeed::compareVersions(newest.version, currentVersion) > 0 ? UpdateOutcome::NewerVersion
                                                                                   : UpdateOutcome::UpToDate;
    finish(outcome);
}

UpdateOutcome UpdateCheck::failure(const QString& error) const
{
    UpdateOutcome outcome;
    outcome.currentVersion = currentVersion;
    outcome.error = error;
    return outcome;
}

void UpdateCheck::finish(const UpdateOutcome& outcome)
{
    done = true;
    Q_EMIT finished(outcome);
}

QString UpdateCheck::messageText(const UpdateOutcome& outcome)
{
    switch (outcome.kind) {
    case UpdateOutcome::NewerVersion: {
        QString text = tr("KorviDesk %1 is available; you have %2.")
                           .arg(outcome.newestVersion.toHtmlEscaped(), outcome.currentVersion.toHtmlEscaped());
        if (!outcome.link.isEmpty()) {
            const QString href = QString::fromLatin1(outcome.link.toEncoded()).toHtmlEscaped();
            text += QStringLiteral("<br><br><a href=\"%1\">%2</a>").arg(href, tr("Go to the download page"));
        }
        if (!outcome.notes.isEmpty()) {
            text += QStringLiteral("<br><br>")
                + outcome.notes.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        }
        return text;
    }
    case UpdateOutcome::UpToDate:
        return tr("KorviDesk %1 is up to date.").arg(outcome.currentVersion.toHtmlEscaped());
    case UpdateOutcome::Failed:
        break;
    }
    return tr("Could not check for updates.") + QStringLiteral("<br><br>") + outcome.error.toHtmlEscaped();
}
