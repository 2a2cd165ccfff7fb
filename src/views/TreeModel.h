#pragma once

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "core/AppStruct.h"
#include "core/DatabaseFailure.h"

class QSqlQuery;
class TreeItem;

// Item model of one calendar day of entries. The unlinked mode shows entries
// not yet booked (hour, app, entry rows); the linked mode shows booked ones
// (project, tasklist, task, app, entry rows).
//
// Every row carries hidden values: "type" (the kind), "time" (seconds; of a
// parent row the sum of its children), "hour", "id" (service id text),
// "app_id", "app_path", "icon", "title" and "entries" (the ids of the entries
// rows that an entry row stands for, readable as a list of decimal texts).
class TreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TreeModel(bool linked, QObject* parent = nullptr);
    ~TreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    TreeItem* getItem(const QModelIndex& index) const;
    QVariant hiddenData(const QModelIndex& index, const QString& key) const;
    bool setHiddenData(const QModelIndex& index, const QString& key, const QVariant& value);
    qint64 getTotalTime() const;
    QDate getDisplayedDate() const;
    bool getDisplayLinked() const;
    void setDisplayLinked(bool linked);

    // Loading a day.
    void initTree(QDate date, int hideUnderSeconds);
    void refreshTree();
    void clearAll();
    void setupModelData(QDate date, int hideUnderSeconds, TreeItem* parent);
    TreeItem* findProjectItem(const QString& id, TreeItem* parent);
    TreeItem* findTasklistItem(const QString& id, TreeItem* parent);
    TreeItem* findTaskItem(const QString& id, TreeItem* parent);
    TreeItem* findAppItem(const QString& path, TreeItem* parent);
    TreeItem* findEntryItem(const QString& title, TreeItem* parent);
    TreeItem* findHourItem(int hour, TreeItem* parent);
    void updateTimeInParentTreeItems(TreeItem* item, qint64 seconds);

    // Recorded periods arriving while their day is shown.
    void addTime(QDateTime start, QDateTime end, AppStruct app, int appId, int entryId);
    // A stored period whose row grew or was cut back: the row that lists it takes the difference
    // from the end it was shown with; an invalid end takes it out. Filed afresh when no row lists it.
    void changeTime(QDateTime start, QDateTime shownEnd, QDateTime end, AppStruct app, int appId, int entryId);
    QModelIndex appendRow(const QModelIndex& parent, const QList<QVariant>& values);
    // The rows of these titles (application path, title) after some of their rows left or changed,
    // weighed against the threshold again as the load of the day weighs them: a title that fell
    // under it leaves with all its rows, and one that reached it comes into the unlinked tree with
    // all of its periods. Nothing moves without a threshold. False when a row lost a period whose
    // time it cannot tell: only a reload shows the day then.
    bool weighTitles(const QList<QPair<QString, QString>>& titles);
    // A row retitled in the database: it takes the title, merged into the row that already has it
    // under the same application, and both titles are weighed again. False as for weighTitles.
    bool retitleEntryRow(const QModelIndex& row, const QString& title);
    qint64 getTotalTimeForTitle(QDate date, const QString& title, int appId, bool linked) const;
    QStringList getEntriesWithTitle(QDate date, const QString& title, int appId, bool linked);

    // Locating rows and carrying time.
    QModelIndex findItemIndex(
        const QString& type, const QString& key, const QString& value, const QModelIndex& parent = QModelIndex());
    TreeItem* findItem(const QString& type, const QString& key, const QString& value, TreeItem* parent = nullptr);
    void updateTimeInParentNodes(const QModelIndex& index, qint64 seconds);
    void updateTotalTime(qint64 seconds);
    void propagateRemoveRow(const QModelIndex& index);
    // Removes these rows of one parent, each run of neighbours in one step, and
    // then the parent and its ancestors that are left without rows.
    void removeRowRuns(const QModelIndex& parent, QList<int> rows);

    // Entries just booked to a task: one group of one application and one title,
    // or many such groups of one booking at once.
    bool addLinkedTimeGroups(const QList<QList<QMap<QString, QString>>>& groups, const QString& taskId);
    bool addLinkedTimeBatch(const QList<QMap<QString, QString>>& entries, const QString& taskId);
    bool addLinkedTime(const QString& entryId, const QString& taskId);

    // Reading a selection. A row that the list holds more than once is read once.
    int countItemsInSelectionMatching(const QList<QModelIndex>& list, const QString& key, const QString& value);
    static bool modelIndexGreaterThan(const QModelIndex& a, const QModelIndex& b);
    qint64 getTimeForSelection(const QList<QModelIndex>& list);
    QList<int> extractAllAppIds() const;
    QList<int> extractAppIdsFromSelection(const QList<QModelIndex>& list);
    QList<QModelIndex> extractEntriesFromSelection(const QList<QModelIndex>& list);
    QStringList extractAppNamesFromSelection(const QList<QModelIndex>& list);
    QStringList getEntriesIdsForSelection(const QList<QModelIndex>& list);
    QString getDescriptionForSelection(const QList<QModelIndex>& list);

    // Entries whose booking got no answer that could be read, so Korvi may hold their time: read
    // again from the database, and shown on their rows of the unlinked tree.
    void reloadUnconfirmed();
    // The ids so marked among the entries of these rows.
    QStringList unconfirmedIn(const QList<QModelIndex>& rows) const;
    // What a marked row says of itself.
    static QString unconfirmedText();

    // Changes of stored periods; the caller brings the tree up to date.
    bool deleteDbEntries(const QStringList& ids);
    bool updateDbEntriesTitle(const QStringList& ids, const QString& title);
    // What made the last change fail, for the user's box; nothing after one that went through.
    const DatabaseFailure& lastDbError() const { return dbError; }

    QDate displayedDate;
    bool groupByHour = false;
    QString filter;
    int hideUnder = 0;

    // An entry row to be made: its title, seconds and the ids it stands for.
    struct EntryRowData
    {
        QString title;
        qint64 seconds = 0;
        QStringList ids;
    };

Q_SIGNALS:
    void expandNode(const QModelIndex& index);
    void expandAll();
    void expandToDepth(int depth);
    void collapseAll();
    void setTotalTimeText(const QString& text);
    void datesWithZeroTimeChanged();
    void sortStarting();
    void sortDone();

private:
    // The steps of setupModelData, kept beside it.
    class DayBuilder;

    // The stored link of a booked period: task, task list and project id and the names stored at booking.
    enum LinkText
    {
        TaskId,
        TasklistId,
        ProjectId,
        TaskName,
        TasklistName,
        ProjectName
    };

    // One stored period of a title being weighed, and whether a load of the day shows it.
    struct WeighedPeriod
    {
        QString id;
        qint64 seconds = 0;
        int hour = 0;
        int appId = 0;
        QString appName;
        bool shown = false;
    };
    using PathTitle = QPair<QString, QString>;

    struct StoredPeriod
    {
        QString id;
        qint64 seconds;
        int hour;
        // Booked periods only, in the order of `LinkText`.
        QStringList link;
    };

    // One group of booked rows of the displayed day: one application and one title.
    struct BookedGroup
    {
        AppStruct app;
        int appId = 0;
        QString title;
        QStringList ids;
        QList<qint64> seconds;
    };

    static QString hourRowLabel(int hour);
    // The day's statements: the link state, and one folded match of title or application name a
    // filter word under placeholders made here from `prefix`, never from the words, which are only bound.
    static QString linkClause(bool linked);
    static QString filterClause(const QStringList& words, const QString& prefix);
    static void bindFilter(QSqlQuery& query, const QStringList& words, const QString& prefix);
    // An application's icon, looked up once a path for the model's life.
    QIcon fileIcon(const QString& path);
    QModelIndex indexOfItem(TreeItem* item, int column = 0) const;
    QModelIndex makeRow(const QModelIndex& parent, const QString& label, qint64 seconds);
    QModelIndex hourRow(int hour);
    QModelIndex appRow(const QModelIndex& parent, const AppStruct& app, int appId);
    QModelIndex makeAppRow(const QModelIndex& parent, const AppStruct& app, int appId);
    QModelIndex makeEntryRow(const QModelIndex& app, const QString& title, qint64 seconds, const QStringList& ids);
    void addToEntryRow(const QModelIndex& entry, qint64 seconds, const QStringList& ids);
    QList<TreeItem*> entryRowsOf(const QString& appPath, const QString& title) const;
    QHash<PathTitle, QList<TreeItem*>> entryRowsOf(const QSet<PathTitle>& titles) const;
    // The day's stored periods of these titles, by title; false when the database cannot say.
    bool weighedPeriods(const QList<PathTitle>& titles, QHash<PathTitle, QList<WeighedPeriod>>* periods) const;
    // Takes out of an entry row its periods that the load would not show, `byId` indexing `periods`.
    // False when one of them is no longer stored and the row keeps others.
    bool dropUnshown(
        TreeItem* row, const QList<WeighedPeriod>& periods, const QHash<QString, int>& byId, QSet<QString>* listed);
    // Files the shown periods that no row lists, under their hours when grouping, as the load does.
    void fileUnlisted(const PathTitle& title, const QList<WeighedPeriod>& periods, const QSet<QString>& listed);
    QList<StoredPeriod> periodsWithTitle(
        QDate date, const QString& title, int appId, bool linked, const QString& taskId = QString());
    static QMap<QString, QVariant> registryMap(QLatin1String key);
    // A completed task leaves the name maps; its entries keep the name stored when they were booked.
    static QString linkName(const QMap<QString, QVariant>& names, const QString& id, const QString& stored);
    // The groups of booked rows with their rows of the displayed day, without groups left with none.
    QList<BookedGroup> bookedOfDay(const QList<QList<QMap<QString, QString>>>& groups) const;
    // Adds booked groups under the task's row, each application's new rows in one insertion.
    void addBookedGroups(const QList<BookedGroup>& booked, const QString& taskId);
    // One group checked against the limit of time to show.
    bool addLinkedGroup(const BookedGroup& group, const QString& taskId);
    // The rows of the title's periods booked to other tasks: under their stored path, with the maps'
    // name for an id they hold and the name stored at booking otherwise, where a reload puts them.
    void addOtherTasksRows(const BookedGroup& group, const QString& taskId);
    // A project, task list or task row of the linked list under `parent`, made as needed and shown expanded.
    QModelIndex linkedPathRow(
        const QModelIndex& parent, const QString& type, const QString& id, const QString& name, const char* icon);
    // The task row under its project and task list rows, made as needed and shown expanded; without
    // names and parents, those of the task in the maps of the service's tasks.
    QModelIndex linkedTaskRow(const QString& projectId, const QString& projectName, const QString& tasklistId,
        const QString& tasklistName, const QString& taskId, const QString& taskName);
    QModelIndex linkedTaskRow(const QString& taskId);
    // The application's row under a task row, made as needed and shown expanded.
    QModelIndex linkedAppRow(const QModelIndex& task, const AppStruct& app, int appId);
    // Adds to an entry row the booked entries it does not list yet, each once.
    void mergeIntoEntryRow(const QModelIndex& entry, const QStringList& ids, const QList<qint64>& seconds);
    // New entry rows under an application row, announced as one insertion.
    void appendEntryRows(const QModelIndex& app, const QList<EntryRowData>& rows);
    QList<QModelIndex> distinctColumn0(const QList<QModelIndex>& list) const;
    // The stored ids of a change as the list of its statement; empty, with the reason in `dbError`,
    // when none of them is a valid id.
    QString entryIdList(const QStringList& ids);
    // Adds a period just recorded to the day totals the load made, or gives them up when the
    // connection changed more than recording does.
    void countRecorded(const QString& title, int appId, int entryId, qint64 wallSeconds);
    // The same for a stored period whose end changed by `wallSeconds` in `writes` changed rows.
    void countChanged(const QString& title, int appId, qint64 wallSeconds, int writes);
    // A title's day total as the database sums it, from the kept totals where they can be trusted.
    qint64 dayTotalOf(const QString& title, int appId);
    bool matchesFilter(const AppStruct& app) const;
    // Files a stored period that passed the day and the filter.
    void fileTime(const QDateTime& start, const QDateTime& end, const AppStruct& app, int appId, int entryId);
    // The connection's count of changed rows and the newest application id: what a recorded period moves.
    static QPair<qint64, int> connectionChanges();

    // Whether an entry row stands for a marked entry; the marked ids' set is empty but for a few rows.
    bool isUnconfirmed(const TreeItem* item) const;
    QVariant unconfirmedData(const TreeItem* item, int role) const;

    std::unique_ptr<TreeItem> rootItem;
    bool displayLinked;
    QSet<qint64> unconfirmed;
    QHash<QString, QIcon> fileIcons;
    qint64 totalTime = 0;
    DatabaseFailure dbError;
    // Every title's day total as the database sums it (wall-clock seconds of the stored texts), by
    // application id and title. Trusted only while the connection changed nothing but recorded
    // periods since, as `knownChanges` and the newest ids tell; anything else leaves it to the query.
    QHash<QPair<int, QString>, qint64> titleTotals;
    bool titleTotalsKnown = false;
    QPair<qint64, int> knownChanges;
    int lastEntryId = 0;
};
