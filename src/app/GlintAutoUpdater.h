#pragma once

#include <QString>

// Bridge to the update check: holds the feed address and runs the check the
// user asks for and the one in the background at start.
class GlintAutoUpdater
{
public:
    explicit GlintAutoUpdater(const QString& feedUrl);
    ~GlintAutoUpdater();

    void checkForUpdates();
    void checkForUpdatesInBackground();

private:
    class Private;
    Private* d;

    GlintAutoUpdater(const GlintAutoUpdater&) = delete;
    GlintAutoUpdater& operator=(const GlintAutoUpdater&) = delete;
};

// The one update bridge; null until main() creates it, never freed.
extern GlintAutoUpdater* updater;
