#include "RepeatedBody.h"

#include <algorithm>
#include <cstring>

RepeatedBody::RepeatedBody(const QByteArray& start, const QByteArray& repeated, qint64 total, QObject* parent)
    : QIODevice(parent)
    , head(start)
    , unit(repeated.isEmpty() ? QByteArray(" ") : repeated)
    , size(total)
{
}

qint64 RepeatedBody::bytesAvailable() const
{
    return size - made + QIODevice::bytesAvailable();
}

qint64 RepeatedBody::readData(char* data, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, size - made);
    for (qint64 done = 0; done < count;) {
        const QByteArray& source = made < head.size() ? head : unit;
        const qint64 offset = made < head.size() ? made : (made - head.size()) % unit.size();
        const qint64 piece = std::min(count - done, qint64(source.size()) - offset);
        std::memcpy(data + done, source.constData() + offset, size_t(piece));
        done += piece;
        made += piece;
    }
    return count;
}

qint64 RepeatedBody::writeData(const char* data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}
