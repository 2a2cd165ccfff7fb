#include "SqlIds.h"

#include <QDebug>

namespace {

bool parseId(const QString& text, qint64* id)
{
    // toLongLong alone would take blanks and a sign; only plain digits are ids.
    if (text.isEmpty() || text.size() > 19)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value <= 0)
        return false;
    *id = value;
    return true;
}

} // namespace

QList<qint64> SqlIds::parse(const QStringList& ids)
{
    QList<qint64> result;
    result.reserve(ids.size());
    for (const QString& text : ids) {
        qint64 id = 0;
        if (parseId(text, &id))
            result.append(id);
        else
            qWarning() << "refusing entry id" << text;
    }
    return result;
}

QString SqlIds::join(const QList<qint64>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (const qint64 id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

QString SqlIds::inList(const QStringList& ids)
{
    return join(parse(ids));
}
