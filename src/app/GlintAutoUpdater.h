#pragma once

#include <QString>

#include <memory>

struct UpdateOutcome;

// Bridge to the update check: holds the feed address and runs the check the
// user asks for and the one in the background at start. Both only read the
// feed and tell the user; nothing is downloaded or installed.
class GlintAutoUpdater
{
public:
    // Bounds one whole check, so a dead network never leaves it hanging.
    static constexpr int TimeoutMs = 20000;

    explicit GlintAutoUpdater(const QString& feedUrl);
    ~GlintAutoUpdater();

    // Always answers in a message box: a newer version, up to date, or why the check failed.
    void checkForUpdates();
    // Speaks only when a newer version exists; offline or failing, it stays silent.
    void checkForUpdatesInBackground();

    // True while a check waits for the feed.
    bool isChecking() const;
    // What the last finished check found out.
    UpdateOutcome lastOutcome() const;

    GlintAutoUpdater(const GlintAutoUpdater&) = delete;
    GlintAutoUpdater& operator=(const GlintAutoUpdater&) = delete;

private:
    class Private;
    std::unique_ptr<Private> d;
};

// The one update bridge, owned by main(); null before main() makes it and after its event loop.
extern GlintAutoUpdater* updater;
