#include "RecordedPeriod.h"

bool RecordedPeriod::isOpenedBy(const QDateTime& at, const AppStruct& sample) const
{
    return opened.isValid() && opened == at && app.appPath == sample.appPath && app.appName == sample.appName
        && app.windowTitle == sample.windowTitle;
}

QStringList RecordedPeriod::entryIds() const
{
    QStringList ids;
    for (const StoredRow& row : rows)
        ids.append(QString::number(row.entryId));
    return ids;
}
