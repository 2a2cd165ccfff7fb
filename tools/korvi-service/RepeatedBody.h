#pragma once

#include <QByteArray>
#include <QIODevice>

// A reply body made as it is read: `start`, then `repeated` again and again until
// `total` bytes, so that a huge answer costs the stand-in no memory. Sequential,
// so the reply declares no length and the client has to count.
class RepeatedBody : public QIODevice
{
public:
    RepeatedBody(const QByteArray& start, const QByteArray& repeated, qint64 total, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray head;
    QByteArray unit;
    qint64 size = 0;
    qint64 made = 0;
};
