#pragma once

#include <QList>
#include <QModelIndex>
#include <QStringList>

#include "views/EntryView.h"

class QAction;
class QMenu;
class TreeModel;

// The list of the day's entries already booked to a task: project, task list,
// task, application and entry rows.
class EntriesList : public EntryView
{
    Q_OBJECT

public:
    explicit EntriesList(QWidget* parent = nullptr);
    ~EntriesList() override;

    void createActions();

    void populateContextMenu(QMenu* menu, const QModelIndex& index) override;

    // The text of the unlink confirmation.
    static QString unlinkQuestion(int entryRows, qint64 seconds);

Q_SIGNALS:
    // The ids whose link is gone now, out of those handed over: the connected slot runs inside
    // the emit and its answer is the emit's value; with no slot connected none are.
    QStringList signalUnlinkEntries(const QStringList& entries);

public Q_SLOTS:
    void onMenuUnlink();

private:
    QAction* unlinkAction = nullptr;
};
