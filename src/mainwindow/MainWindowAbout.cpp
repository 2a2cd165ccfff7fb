#include <QDesktopServices>
#include <QUrl>

#include "KorviConfig.h"
#include "MainWindow.h"
#include "app/GlintAutoUpdater.h"
#include "mainwindow/AboutDialog.h"

void MainWindow::on_action_About_Korvi_triggered()
{
    AboutDialog dialog(this);
    connect(&dialog, &AboutDialog::checkForUpdates, this, &MainWindow::on_actionCheck_for_Updates_triggered);
    dialog.exec();
}

void MainWindow::on_actionCheck_for_Updates_triggered()
{
    if (updater) {
        updater->checkForUpdates();
    }
}

void MainWindow::on_action_Help_Topics_triggered()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral(KORVI_SITE_URL "/korvi-get-help.html")));
}
