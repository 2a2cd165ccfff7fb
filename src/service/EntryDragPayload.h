#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

// The data of an entry drag: the entries' ids, notes and total seconds, in a
// Qt data stream under one MIME type.
class EntryDragPayload
{
public:
    static const QString mimeType;

    QStringList entries;
    QString notes;
    qint32 seconds = 0;

    QByteArray toBytes() const;
    // Reads the whole payload: false for anything short, longer than its
    // fields, or with an id that is not a positive decimal integer, so a drop
    // from elsewhere cannot smuggle text into the booking.
    bool read(const QByteArray& bytes);
    bool read(const QMimeData* data);
};
