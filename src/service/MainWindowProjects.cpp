#include <QDebug>

#include "core/Registry.h"
#include "mainwindow/LineEdit.h"
#include "mainwindow/MainWindow.h"
#include "service/ProjectsTree.h"
#include "ui_MainWindow.h"

// Loading the user's projects into the projects tree, and the projects filter field.

void MainWindow::initProjectsTree()
{
    if (!Registry::instance()->values[QStringLiteral("isLoggedIn")].toBool()) {
        qDebug("abort init projects. not logged in.");
        return;
    }
}

void MainWindow::on_action_RefreshProjects_triggered()
{
    qDebug("app menu refresh");
    initProjectsTree();
}

void MainWindow::on_editFilterProjects_textChanged(const QString& text)
{
    qDebug("on filter projects changed");
    if (ui->btnSyncFilters->isChecked()) {
        ui->editFilter->setText(text);
    }
    filterProjectsTimer.setSingleShot(true);
    filterProjectsTimer.start(500);
}
