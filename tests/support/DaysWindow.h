#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

#include "EntriesDatabase.h"
#include "mainwindow/MainWindow.h"

class QAbstractItemModel;
class QModelIndex;
class QTreeView;
class TreeModel;

// A paused main window on a data directory and database of its own. The test
// fills the database through `db` (a connection of its own on the program's
// file), then opens the window and waits for its start-up step.
class DaysWindow
{
public:
    DaysWindow();
    ~DaysWindow();

    bool isValid() const { return home.isValid() && db && db->isValid(); }
    QString dataDir() const { return data; }

    // Writes the settings file ("Group/Key" → value; recording paused) and
    // opens the window; true once both entry views carry their models.
    bool open(const QVariantMap& settings = QVariantMap());
    // Builds the window without running its start-up step.
    void construct(const QVariantMap& settings = QVariantMap());
    void close();

    template<typename T> T* child(const char* name) const;
    TreeModel* unlinked() const;
    TreeModel* linked() const;

    // The rows of a view, depth first, one line each: indentation by level,
    // label, "|", time text, and "+" for an expanded row with children. A
    // reload keeps the database's order, so `byLabel` orders siblings by label.
    static QStringList rows(const QTreeView* view, bool byLabel = false);

    std::unique_ptr<EntriesDatabase> db;
    std::unique_ptr<MainWindow> window;

private:
    QTemporaryDir home;
    QString data;
};

template<typename T> T* DaysWindow::child(const char* name) const
{
    return window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
}
