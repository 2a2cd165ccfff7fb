#include "service/SendOnceBody.h"

#include <cstring>

SendOnceBody::SendOnceBody(const QByteArray& body)
    : bytes(body)
{
    open(QIODevice::ReadOnly);
}

qint64 SendOnceBody::bytesAvailable() const
{
    return bytes.size() - offset + QIODevice::bytesAvailable();
}

qint64 SendOnceBody::readData(char* data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, bytes.size() - offset);
    std::memcpy(data, bytes.constData() + offset, static_cast<size_t>(count));
    offset += count;
    return count;
}

qint64 SendOnceBody::writeData(const char* /*data*/, qint64 /*maxSize*/)
{
    return -1;
}
