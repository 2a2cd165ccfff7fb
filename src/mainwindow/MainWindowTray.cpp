#include "MainWindow.h"

void MainWindow::createActions()
{
}

void MainWindow::initTrayIcon()
{
}

void MainWindow::updateTrayIcon()
{
}

void MainWindow::onTrayMenuShow()
{
}

void MainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    Q_UNUSED(reason)
}
