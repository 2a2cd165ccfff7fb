#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

// Network start-up and sign-in; the web service client fills these in.

QString MainWindow::getApiBaseUrl(const QString& url, bool sslEnabled)
{
    if (!sslEnabled && url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        return QStringLiteral("http://") + url.mid(8);
    }
    return url;
}

void MainWindow::initNetwork()
{
}

void MainWindow::initLogin()
{
}

void MainWindow::login()
{
}

void MainWindow::logout()
{
}

void MainWindow::on_editFilterProjects_textChanged(const QString& text)
{
    Q_UNUSED(text)
    qDebug("on filter projects changed");
    filterProjectsTimer.setSingleShot(true);
    filterProjectsTimer.start(500);
}

void MainWindow::on_action_RefreshProjects_triggered()
{
    qDebug("app menu refresh");
}

void MainWindow::on_actionLogin_triggered()
{
    login();
}

void MainWindow::on_actionLogout_triggered()
{
    logout();
}

void MainWindow::onStatusLoginIndicatorDblClicked()
{
    if (ui->actionLogin->isEnabled()) {
        login();
    }
}

void MainWindow::onStatusbarUpdateTimer()
{
}
