#include "mainwindow/MainWindow.h"

// Booking entries to a task and taking them back; the web service client fills these in.

void MainWindow::connectEntriesWithTask(const QStringList& entries, const QString& taskId, const QString& notes)
{
    _connectEntriesWithTask(entries, taskId, notes, true);
}

void MainWindow::_connectEntriesWithTask(
    const QStringList& entries, const QString& taskId, const QString& notes, bool addToLinked)
{
    Q_UNUSED(entries)
    Q_UNUSED(taskId)
    Q_UNUSED(notes)
    Q_UNUSED(addToLinked)
}

void MainWindow::unlinkEntries(const QStringList& entries)
{
    Q_UNUSED(entries)
}
