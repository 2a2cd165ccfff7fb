#pragma once

#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QStringList>

#include "views/EntryView.h"

class CapturedRows;
class QAction;
class QMenu;
class QMimeData;
class TreeModel;

// The tree of the day's unlinked entries: hour, application and entry rows.
class TimeTree : public EntryView
{
    Q_OBJECT

public:
    explicit TimeTree(QWidget* parent = nullptr);
    ~TimeTree() override;

    void createActions();
    QString getIdleAppId();
    void startDrag();

    void populateContextMenu(QMenu* menu, const QModelIndex& index) override;
    // The payload of a drag of these entry rows, under "application/x-korvi".
    QMimeData* mimeDataForRows(const QList<QModelIndex>& rows);

    // The drag payload: entry ids, notes (always empty here), total seconds.
    static QByteArray dragPayload(const QStringList& ids, qint64 seconds);
    // The text of the delete confirmation.
    static QString deleteQuestion(int entryRows, qint64 seconds, const QStringList& appNames);

Q_SIGNALS:
    // True when the entries are booked: the connected slot runs inside the emit and
    // its answer is the emit's value; with no slot connected it is false.
    bool signalConnectEntriesWithTask(const QStringList& entries, const QString& task_id, const QString& notes);
    void datesWithZeroTimeChanged();
    // Applications were added to the excluded ones; this tree is reloaded already.
    void applicationsExcluded();
    void signalCreateRuleFromEntry(int app_id, const QString& title);
    void signalCreateRuleFromApp(int app_id);
    void signalClearUnconfirmedBooking(const QStringList& entries);

public Q_SLOTS:
    void onMenuLink();
    void onMenuExclude();
    void onMenuDelete();
    void onTimestamps();
    void onCopyTitle();
    void onCreateRuleFromEntry();
    void onCreateRuleFromApp();
    void onEditAwayEntry();
    void onMenuNotAtKorvi();

protected:
    // The view's own drag stays as it is; this class starts its drags by startDrag() alone.
    using QTreeView::startDrag;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // Runs the move drag in its own event loop and returns the action the
    // target took.
    virtual Qt::DropAction execDrag(QMimeData* mime);

private:
    // "This time is not at Korvi", when the selection holds marked entries.
    void addNotAtKorvi(QMenu* menu);
    // Takes handed-over rows out of the tree and their time off the day total.
    void finishHandOver(CapturedRows& rows);

    QPoint dragStartPosition;
    QAction* linkAction = nullptr;
    QAction* excludeAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* detailsAction = nullptr;
    QAction* copyTitleAction = nullptr;
    QAction* ruleFromAppAction = nullptr;
    QAction* ruleFromEntryAction = nullptr;
    QAction* editDescriptionAction = nullptr;
    QAction* notAtKorviAction = nullptr;
};
