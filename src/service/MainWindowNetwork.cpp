#include "mainwindow/MainWindow.h"
#include "ui_MainWindow.h"

// Network start-up; the web service client fills these in.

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

void MainWindow::onStatusbarUpdateTimer()
{
}
