#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

// Day navigation, filters and view options; the day views fill these in.

void MainWindow::setHeaderDate(const QDate& date)
{
    Q_UNUSED(date)
}

void MainWindow::initHideUnder()
{
}

void MainWindow::initGroupByHour()
{
}

void MainWindow::initCalendarDaysWithEntries()
{
}

void MainWindow::initEntriesTree()
{
}

void MainWindow::initLinkedEntriesList()
{
}

void MainWindow::onCalendarDateChanged(const QDate& date)
{
    setHeaderDate(date);
}

void MainWindow::onCalendarSelectionChanged()
{
    onCalendarDateChanged(ui->calendar->selectedDate());
}

void MainWindow::filterApply()
{
}

void MainWindow::filterProjectsApply()
{
}

void MainWindow::onFilterTimer()
{
    qDebug("filter apply");
    filterApply();
}

void MainWindow::onFilterProjectsTimer()
{
    qDebug("filter projects apply");
    filterProjectsApply();
}

void MainWindow::on_editFilter_textChanged(const QString& text)
{
    Q_UNUSED(text)
    qDebug("on filter changed");
    filterTimer.setSingleShot(true);
    filterTimer.start(500);
}

void MainWindow::on_btnSyncFilters_toggled(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_checkGroupByHour_clicked(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_cbHideUnder_activated(int index)
{
    Q_UNUSED(index)
}

void MainWindow::on_btToday_clicked()
{
    ui->calendar->setSelectedDate(QDate::currentDate());
}

void MainWindow::on_action_Timestamps_triggered()
{
}

void MainWindow::on_action_Ignored_Applications_triggered()
{
}
