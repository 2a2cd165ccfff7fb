#pragma once

#include <QObject>

class QTreeView;
class QWidget;

// Lets the first column of a tree give way when the view is too narrow for the
// columns after it, so the time beside a name stays in view; the column takes
// back the width it was given once there is room again.
class ColumnFit : public QObject
{
    Q_OBJECT

public:
    // Watches the view; becomes its child.
    explicit ColumnFit(QTreeView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeWidth(int logicalIndex, int oldSize, int newSize);
    void fit();

    QTreeView* view;
    QWidget* viewport;
    // The first column's width as the program, a saved layout or the user set it.
    int wanted = -1;
    bool fitting = false;
};
