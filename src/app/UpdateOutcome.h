#pragma once

#include <QString>
#include <QUrl>

// What one update check found out; the user-started check shows it as it is,
// the background check only when a newer version exists.
struct UpdateOutcome
{
    enum Kind
    {
        Failed,
        UpToDate,
        NewerVersion
    };

    Kind kind = Failed;
    QString currentVersion;
    // The newest release the feed announces, when it could be read.
    QString newestVersion;
    // Its download page; empty unless the feed gave an http or https address.
    QUrl link;
    QString notes;
    // Why the check failed, as one sentence for the user.
    QString error;
};
