#include "MainWindow.h"

void MainWindow::on_action_About_Korvi_triggered()
{
}

void MainWindow::on_actionCheck_for_Updates_triggered()
{
}

void MainWindow::on_action_Help_Topics_triggered()
{
}
