#include "mainwindow/MainWindow.h"

AppStruct MainWindow::getForegroundApp()
{
    return AppStruct();
}

void MainWindow::updateApps()
{
}

void MainWindow::startStopRecording(bool on)
{
    recording = on;
}

void MainWindow::on_btnRecord_toggled(bool checked)
{
    startStopRecording(checked);
}

void MainWindow::onStart()
{
}

void MainWindow::onStop()
{
}
