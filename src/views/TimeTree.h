#pragma once

#include <QStringList>
#include <QTreeView>

// The tree of the day's unlinked entries.
class TimeTree : public QTreeView
{
    Q_OBJECT

public:
    explicit TimeTree(QWidget* parent = nullptr);

    void adjustColumnWidth();

Q_SIGNALS:
    void signalConnectEntriesWithTask(const QStringList& entries, const QString& taskId, const QString& notes);
    void signalCreateRuleFromEntry(int appId, const QString& title);
    void signalCreateRuleFromApp(int appId);
};
