#include "MainWindow.h"

void MainWindow::initDatabase()
{
}

QPair<int, int> MainWindow::addDbTime(const QDateTime& start, const QDateTime& end, AppStruct app)
{
    Q_UNUSED(start)
    Q_UNUSED(end)
    Q_UNUSED(app)
    return qMakePair(0, 0);
}

int MainWindow::findDbApp(AppStruct app)
{
    Q_UNUSED(app)
    return 0;
}

int MainWindow::addDbApp(AppStruct app)
{
    Q_UNUSED(app)
    return 0;
}

int MainWindow::addDbEntry(const QDateTime& start, const QDateTime& end, AppStruct app, int appId)
{
    Q_UNUSED(start)
    Q_UNUSED(end)
    Q_UNUSED(app)
    Q_UNUSED(appId)
    return 0;
}
