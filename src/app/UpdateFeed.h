#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The update feed: an XML document with one <item> per release (see the
// README's "Update feed"). Only reading it lives here; fetching is UpdateCheck's.
class UpdateFeed
{
public:
    struct Release
    {
        QString version;
        QUrl link;
        QString notes;
    };

    // Finds the newest release of a feed document. False with a reason for the
    // user in *error when the document is no usable feed.
    static bool newestRelease(const QByteArray& document, Release* newest, QString* error);

    // Dotted numbers only ("1.0.10"): digits separated by single dots.
    static bool isVersion(const QString& version);
    // Compares two valid versions number by number, missing numbers counting as 0:
    // negative when a is older than b, 0 when equal, positive when newer.
    static int compareVersions(const QString& a, const QString& b);
};
