#include "MainWindow.h"

void MainWindow::initSettings()
{
}

void MainWindow::cleanup()
{
}

void MainWindow::onTrayMenuOptions()
{
}

void MainWindow::on_action_Settings_triggered()
{
    onTrayMenuOptions();
}
