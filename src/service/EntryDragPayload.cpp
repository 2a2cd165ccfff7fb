#include "EntryDragPayload.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include "core/SqlIds.h"

const QString EntryDragPayload::mimeType = QStringLiteral("application/x-korvi");

namespace {
// A data stream trusts the counts it reads and would reserve room for them
// first; checking each against the bytes left keeps a forged count harmless.
class StrictReader
{
public:
    explicit StrictReader(const QByteArray& data)
        : bytes(data)
    {
    }

    bool readUInt32(quint32& value)
    {
        if (bytes.size() - pos < 4)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + pos);
        value = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        pos += 4;
        return true;
    }

    bool readString(QString& text)
    {
        quint32 length = 0;
        if (!readUInt32(length))
            return false;
        if (length == 0xFFFFFFFFu) {
            text = QString();
            return true;
        }
        if (length % 2 != 0 || length > quint32(bytes.size() - pos))
            return false;
        QDataStream stream(bytes.mid(pos - 4, qsizetype(length) + 4));
        stream >> text;
        pos += qsizetype(length);
        return stream.status() == QDataStream::Ok;
    }

    bool atEnd() const { return pos == bytes.size(); }
    qsizetype remaining() const { return bytes.size() - pos; }

private:
    const QByteArray& bytes;
    qsizetype pos = 0;
};
} // namespace

QByteArray EntryDragPayload::toBytes() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // A null text would be written as the "no string" marker; the notes are always a string.
    stream << entries << (notes.isNull() ? QStringLiteral("") : notes) << seconds;
    return bytes;
}

bool EntryDragPayload::read(const QByteArray& bytes)
{
    StrictReader reader(bytes);
    quint32 count = 0;
    if (!reader.readUInt32(count) || count == 0 || count > quint32(reader.remaining() / 4))
        return false;
    QStringList ids;
    ids.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        QString id;
        if (!reader.readString(id))
            return false;
        ids.append(id);
    }
    if (SqlIds::parse(ids).size() != ids.size())
        return false;
    QString text;
    quint32 total = 0;
    if (!reader.readString(text) || !reader.readUInt32(total) || !reader.atEnd())
        return false;
    entries = ids;
    notes = text.isNull() ? QStringLiteral("") : text;
    seconds = qint32(total);
    return true;
}

bool EntryDragPayload::read(const QMimeData* data)
{
    return data && data->hasFormat(mimeType) && read(data->data(mimeType));
}
