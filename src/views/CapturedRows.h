#pragma once

#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QVariant>

class TreeModel;

// Entry rows handed over (dragged, linked, deleted, unlinked) and what they
// stood for when they were taken. A menu, a question, a drag or a web call runs
// its own event loop in between, where the tree may be rebuilt or a recorded
// period merged into a row; so the rows are held as persistent indexes and only
// what is still there and was really handed over leaves the tree.
class CapturedRows
{
public:
    // `picked`: column-0 entry rows, bottom of the tree first.
    CapturedRows(TreeModel* source, const QList<QModelIndex>& picked);

    bool isEmpty() const { return rows.isEmpty(); }
    qint64 seconds() const { return totalSeconds; }
    QStringList ids() const { return entryIds; }
    // The application path and title of every captured row, each once.
    QList<QPair<QString, QString>> titles() const { return cutTitles; }

    // Keeps only the rows all of whose ids are in `ids`. A row of which only
    // some are counts as lost: its time cannot be split, so the tree must be
    // rebuilt.
    void restrictTo(const QStringList& ids);
    // Takes out of the tree the captured rows that still exist, lowering their
    // ancestors; a row that took in periods meanwhile stays with those. Returns
    // the seconds taken out; the caller lowers the day total by them.
    qint64 remove();
    // True when some captured row vanished before remove() (the model was
    // rebuilt meanwhile and may show what was handed over) or was handed over
    // only in part.
    bool lostRows() const { return lost; }

private:
    struct Row
    {
        QPersistentModelIndex index;
        qint64 time = 0;
        QStringList ids;
    };

    // Lowers a row that took in periods while it was held by what was handed over; `left` are the
    // ids it keeps, `stored` its ids as they were stored in it.
    void keepRecorded(const Row& row, const QVariant& stored, const QVariantList& left);
    // Takes the rows handed over whole out of the tree, each parent's in runs; the seconds taken out.
    qint64 removeWhole(const QList<QPersistentModelIndex>& parents,
        const QHash<QPersistentModelIndex, QList<QPersistentModelIndex>>& whole);

    TreeModel* model = nullptr;
    QList<Row> rows;
    qint64 totalSeconds = 0;
    QStringList entryIds;
    QList<QPair<QString, QString>> cutTitles;
    bool lost = false;
};
