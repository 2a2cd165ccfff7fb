#pragma once

#include <QDate>
#include <QObject>

#include <memory>

#include "DayDatabase.h"
#include "DragTree.h"
#include "views/TreeModel.h"

// One day of five entries (editor, browser, away) on 2024-03-05, loaded into
// an unlinked model and a tree view wired as the main window wires them.
class TimeTreeFixture : public QObject
{
protected:
    static const QDate day;

    // For init(): a fresh database and the day loaded ungrouped.
    void setUpDay();
    // For cleanup().
    void tearDown();
    void load(bool groupByHour = false);
    // The seconds of all stored entries; -1 when the sum cannot be read.
    int dbTotal() const;

    std::unique_ptr<DayDatabase> db;
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<DragTree> view;
    int editor = 0;
    int browser = 0;
    int away = 0;
};
