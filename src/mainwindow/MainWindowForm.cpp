#include "MainWindow.h"

void MainWindow::initDockedWidgets()
{
}
