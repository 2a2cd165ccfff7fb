#include "GlintAutoUpdater.h"

#include <QDebug>
#include <QUrl>

GlintAutoUpdater* updater = nullptr;

class GlintAutoUpdater::Private
{
public:
    QUrl feedUrl;
};

GlintAutoUpdater::GlintAutoUpdater(const QString& feedUrl)
    : d(new Private)
{
    d->feedUrl = QUrl(feedUrl);
}

GlintAutoUpdater::~GlintAutoUpdater()
{
    delete d;
}

void GlintAutoUpdater::checkForUpdates()
{
    qDebug() << "update check asked for" << d->feedUrl.toString();
}

void GlintAutoUpdater::checkForUpdatesInBackground()
{
    qDebug() << "background update check" << d->feedUrl.toString();
}
