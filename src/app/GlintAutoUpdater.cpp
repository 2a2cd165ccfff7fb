#include "GlintAutoUpdater.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include "KorviConfig.h"
#include "app/UpdateCheck.h"
#include "app/UpdateOutcome.h"

GlintAutoUpdater* updater = nullptr;

class GlintAutoUpdater::Private
{
public:
    void start(bool userAsked);
    void onFinished(const UpdateOutcome& outcome);
    void show(const UpdateOutcome& outcome);

    QUrl feedUrl;
    QNetworkAccessManager manager;
    QPointer<UpdateCheck> running;
    // Whether the running check owes the user an answer.
    bool answerUser = false;
    UpdateOutcome last;
    QPointer<QMessageBox> box;
};

void GlintAutoUpdater::Private::start(bool userAsked)
{
    // One check at a time: asking while one runs makes that one answer.
    answerUser = answerUser || userAsked;
    if (running) {
        return;
    }
    running = new UpdateCheck(&manager, feedUrl, QStringLiteral(KORVI_VERSION), TimeoutMs, &manager);
    QObject::connect(
        running, &UpdateCheck::finished, &manager, [this](const UpdateOutcome& outcome) { onFinished(outcome); });
    running->start();
}

void GlintAutoUpdater::Private::onFinished(const UpdateOutcome& outcome)
{
    running->deleteLater();
    running = nullptr;
    last = outcome;
    const bool tell = answerUser || outcome.kind == UpdateOutcome::NewerVersion;
    answerUser = false;
    if (tell) {
        show(outcome);
    } else {
        qDebug() << "background update check:"
                 << (outcome.kind == UpdateOutcome::UpToDate ? QStringLiteral("up to date") : outcome.error);
    }
}

void GlintAutoUpdater::Private::show(const UpdateOutcome& outcome)
{
    if (box) {
        box->close();
    }
    const QMessageBox::Icon icon
        = outcome.kind == UpdateOutcome::Failed ? QMessageBox::Warning : QMessageBox::Information;
    // No parent: the answer may come after the window that asked has gone.
    box = new QMessageBox(icon, QCoreApplication::translate("GlintAutoUpdater", "Software Update"),
        UpdateCheck::messageText(outcome), QMessageBox::Ok);
    box->setTextFormat(Qt::RichText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal, or a modal dialog already open (the about box) would block it.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

GlintAutoUpdater::GlintAutoUpdater(const QString& feedUrl)
    : d(std::make_unique<Private>())
{
    d->feedUrl = QUrl(feedUrl);
}

GlintAutoUpdater::~GlintAutoUpdater()
{
    // The box has no parent to take it.
    delete d->box;
}

void GlintAutoUpdater::checkForUpdates()
{
    d->start(true);
}

void GlintAutoUpdater::checkForUpdatesInBackground()
{
    d->start(false);
}

bool GlintAutoUpdater::isChecking() const
{
    return d->running;
}

UpdateOutcome GlintAutoUpdater::lastOutcome() const
{
    return d->last;
}
