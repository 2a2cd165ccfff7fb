#include "ProjectsDocument.h"

#include <QDomNodeList>

#include "service/ApiRequest.h"

namespace {

// The service's text ends at the first zero byte, as the reply itself does.
QByteArray upToZero(QByteArray bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) {
        bytes.truncate(zero);
    }
    return bytes;
}

} // namespace

bool ProjectsDocument::parse(const QString& xml, QDomDocument& doc)
{
    return ApiRequest::parseReply(xml, doc)
        && doc.documentElement().attribute(QStringLiteral("status")) == QLatin1String("ok");
}

QString ProjectsDocument::decode(const QString& stored)
{
    return QString::fromUtf8(upToZero(stored.toLatin1()));
}

QString ProjectsDocument::encode(const QString& text)
{
    return QString::fromLatin1(upToZero(text.toUtf8()));
}

QDomElement ProjectsDocument::first(const QDomElement& parent, const QString& tag)
{
    if (parent.isNull()) {
        return QDomElement();
    }
    const QDomNodeList found = parent.elementsByTagName(tag);
    return found.isEmpty() ? QDomElement() : found.at(0).toElement();
}

QList<QDomElement> ProjectsDocument::all(const QDomElement& parent, const QString& tag)
{
    QList<QDomElement> elements;
    if (parent.isNull()) {
        return elements;
    }
    const QDomNodeList found = parent.elementsByTagName(tag);
    for (int i = 0; i < found.count(); ++i) {
        elements << found.at(i).toElement();
    }
    return elements;
}

QList<QDomElement> ProjectsDocument::projects(const QDomDocument& doc)
{
    return all(first(doc.documentElement(), QStringLiteral("projects")), QStringLiteral("project"));
}
