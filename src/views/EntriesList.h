#pragma once

#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QStringList>
#include <QTreeView>

class QAction;
class QMenu;
class TreeModel;

// The list of the day's entries already booked to a task: project, task list,
// task, application and entry rows.
class EntriesList : public QTreeView
{
    Q_OBJECT

public:
    explicit EntriesList(QWidget* parent = nullptr);
    ~EntriesList() override;

    void createActions();
    void extendSelection(const QList<QModelIndex>& indexes);
    void removeSelection(const QList<QModelIndex>& indexes);
    void adjustColumnWidth();

    // Fills the context menu offered for the row (none for empty space).
    void populateContextMenu(QMenu* menu, const QModelIndex& index);

    // The text of the unlink confirmation.
    static QString unlinkQuestion(int entryRows, qint64 seconds);

Q_SIGNALS:
    // The ids whose link is gone now, out of those handed over: the connected slot runs inside
    // the emit and its answer is the emit's value; with no slot connected none are.
    QStringList signalUnlinkEntries(const QStringList& entries);

public Q_SLOTS:
    void onMenuUnlink();
    void saveExpandedNodes();
    void restoreExpandedNodes();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QList<QPair<QString, QString>> getExpandedNodesList(const QModelIndex& parent, const QString& prefix);
    void expandNodesInList(
        const QList<QPair<QString, QString>>& list, const QModelIndex& parent, const QString& prefix);
    TreeModel* treeModel() const;
    QList<QModelIndex> selectedEntryRows();

    QAction* unlinkAction = nullptr;
    QAction* expandAllAction = nullptr;
    QAction* collapseAllAction = nullptr;
    QList<QPair<QString, QString>> expandedNodes;
};
