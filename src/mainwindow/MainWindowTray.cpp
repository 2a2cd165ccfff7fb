#include <QAction>
#include <QMenu>

#include "MainWindow.h"
#include "core/Keys.h"
#include "core/Registry.h"

void MainWindow::createActions()
{
    exitAction = new QAction(tr("E&xit"), this);
    connect(exitAction, &QAction::triggered, this, &MainWindow::on_actionExit_triggered);
    showAction = new QAction(tr("Sho&w KorviDesk"), this);
    connect(showAction, &QAction::triggered, this, &MainWindow::onTrayMenuShow);
    settingsAction = new QAction(tr("S&ettings..."), this);
    connect(settingsAction, &QAction::triggered, this, &MainWindow::onTrayMenuOptions);
    startAction = new QAction(tr("&Start Recording"), this);
    connect(startAction, &QAction::triggered, this, &MainWindow::onStart);
    pauseAction = new QAction(tr("&Pause Recording"), this);
    pauseAction->setEnabled(false);
    connect(pauseAction, &QAction::triggered, this, &MainWindow::onStop);
}

void MainWindow::initTrayIcon()
{
    trayMenu = new QMenu(this);
    trayMenu->addAction(startAction);
    trayMenu->addAction(pauseAction);
    trayMenu->addSeparator();
    trayMenu->addAction(settingsAction);
    trayMenu->addSeparator();
    trayMenu->addAction(showAction);
    trayMenu->addAction(exitAction);

    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setContextMenu(trayMenu);

    trayTimer = new QTimer(this);
    // The recording switch starts and stops it; the step is always half a second.
    trayTimer->setInterval(500);
    connect(trayTimer, &QTimer::timeout, this, &MainWindow::updateTrayIcon);

    frames.clear();
    for (int n = 1; n <= 8; ++n) {
        frames.append(QIcon(QStringLiteral(":/icons/res/frame%1.png").arg(n)));
    }
    frameIndex = 0;

    pausedIcon = QIcon(QStringLiteral(":/icons/res/frame9.png"));
    trayIcon->setIcon(pausedIcon);
    trayIcon->setToolTip(QStringLiteral("KorviDesk"));
    connect(trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::iconActivated);
    trayIcon->setVisible(true);
}

void MainWindow::updateTrayIcon()
{
    ++frameIndex;
    if (frameIndex > frames.size() - 1) {
        frameIndex = 0;
    }
    trayIcon->setIcon(frames.at(frameIndex));
}

void MainWindow::onTrayMenuShow()
{
    if (isMinimized()) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    show();
    raise();
    activateWindow();
}

void MainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    const bool singleClick = Registry::instance()->values[RegistryKey::SingleClickTrayOpen].toBool();
    if ((reason == QSystemTrayIcon::Trigger && singleClick)
        || (reason == QSystemTrayIcon::DoubleClick && !singleClick)) {
        onTrayMenuShow();
    }
}
