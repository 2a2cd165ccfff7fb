#pragma once

#include <QStringList>
#include <QTreeView>

// The list of the day's entries already booked to a task.
class EntriesList : public QTreeView
{
    Q_OBJECT

public:
    explicit EntriesList(QWidget* parent = nullptr);

    void adjustColumnWidth();

Q_SIGNALS:
    void signalUnlinkEntries(const QStringList& entries);
};
