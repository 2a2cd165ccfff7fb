#include "UpdateFeed.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QVersionNumber>
#include <QXmlStreamReader>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("UpdateFeed", text);
}

// The feed is outside input: a link becomes clickable only when it is an
// absolute web address.
QUrl webLink(const QString& text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        return {};
    }
    return url;
}

// Reads one <item>; unknown children are skipped so that later feeds may add some.
UpdateFeed::Release readItem(QXmlStreamReader& xml)
{
    UpdateFeed::Release release;
    while (xml.readNextStartElement()) {
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        if (xml.name() == QLatin1String("version")) {
            release.version = text;
        } else if (xml.name() == QLatin1String("link")) {
            release.link = webLink(text);
        } else if (xml.name() == QLatin1String("notes")) {
            release.notes = text;
        }
    }
    return release;
}

} // namespace

bool UpdateFeed::newestRelease(const QByteArray& document, Release* newest, QString* error)
{
    QXmlStreamReader xml(document);
    bool found = false;
    Release best;
    if (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("updates")) {
            *error = tr("The update feed is malformed: it is not an <updates> document.");
            return false;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            const Release release = readItem(xml);
            // A release this program cannot compare (a later version scheme) is not ours to announce.
            if (isVersion(release.version) && (!found || compareVersions(release.version, best.version) > 0)) {
                best = release;
                found = true;
            }
        }
    }
    if (xml.hasError()) {
        *error = tr("The update feed is malformed (line %1): %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    if (!found) {
        *error = tr("The update feed announces no version.");
        return false;
    }
    *newest = best;
    return true;
}

bool UpdateFeed::isVersion(const QString& version)
{
    // At most nine digits a number, so that every number fits an int.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
    return pattern.match(version).hasMatch();
}

int UpdateFeed::compareVersions(const QString& a, const QString& b)
{
    // normalized() drops trailing zeros, so 1.0 and 1.0.0 compare equal.
    return QVersionNumber::compare(
        QVersionNumber::fromString(a).normalized(), QVersionNumber::fromString(b).normalized());
}
