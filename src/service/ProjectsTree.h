#pragma once

#include <QStringList>
#include <QTreeWidget>

class QAction;

// The user's clients, projects, task lists and open tasks; entries are dropped on a task.
class ProjectsTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ProjectsTree(QWidget* parent = nullptr);

    QAction* refreshAction = nullptr;

Q_SIGNALS:
    void signalConnectEntriesWithTask(const QStringList& entries, const QString& taskId, const QString& notes);
};
