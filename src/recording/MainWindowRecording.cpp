#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "mainwindow/MainWindow.h"
#include "recording/Probes.h"
#include "recording/Sampler.h"
#include "recording/SamplingSources.h"
#include "ui_MainWindow.h"
#include "views/TimeTree.h"
#include "views/TreeModel.h"

AppStruct MainWindow::getForegroundApp()
{
    const QStringList running = SamplingSources::instance()->runningApp();
    AppStruct app;
    app.appName = running.value(0);
    app.appPath = running.value(1);
    app.windowTitle = running.value(2);
    if (Registry::instance()->values[RegistryKey::ExtensionsAdobeEnabled].toBool()) {
        app.windowTitle = macGetAdobeTitle(app.appPath, app.appName, app.windowTitle);
    }
    if (app.appName.isEmpty()) {
        app.appName = QFileInfo(app.appPath).fileName();
    }
    if (app.windowTitle.isEmpty()) {
        app.windowTitle = tr("(no title)");
    }
    auto cached = iconCache.constFind(app.appPath);
    if (cached == iconCache.constEnd()) {
        cached = iconCache.insert(app.appPath, util::get_file_icon(app.appPath));
    }
    app.appIcon = cached.value();
    return app;
}

void MainWindow::updateApps()
{
    const AppStruct sample = getForegroundApp();
    const Sampler::Tick tick = Sampler(currentApp, periodStart, idle).tick(sample, *SamplingSources::instance());
    if (tick.awayEnded && trayIcon) {
        trayIcon->showMessage(tr("Away time detected"), Sampler::awayMessage(tick.awayStart, tick.awayEnd),
            QSystemTrayIcon::Information, 10000);
    }
    if (tick.ended) {
        recordPeriod(tick.period.start, tick.period.end, tick.period.app);
    }
}

void MainWindow::recordPeriod(const QDateTime& start, const QDateTime& end, const AppStruct& app)
{
    unsavedPeriods.append(Sampler::Period {start, end, app});
    writeUnsavedPeriods();
}

bool MainWindow::writeUnsavedPeriods()
{
    const bool wasFailing = unsavedReported;
    while (!unsavedPeriods.isEmpty()) {
        const Sampler::Period& period = unsavedPeriods.first();
        const QPair<int, int> ids = addDbTime(period.start, period.end, period.app);
        if (ids.second == 0) {
            // The tree shows only what the database holds, or time that no row has would be booked later.
            qWarning() << "Could not record the period of" << period.app.appPath << "from"
                       << period.start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << "to"
                       << period.end.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << ":" << lastDbError;
            if (!unsavedReported) {
                // Once, until a write succeeds again: a message every second would bury everything else.
                unsavedReported = true;
                const QString text = tr("Recorded time cannot be saved: ") + lastDbError;
                statusBar()->showMessage(text);
                if (trayIcon) {
                    trayIcon->showMessage(tr("Recorded time cannot be saved"),
                        lastDbError + QStringLiteral("\n") + tr("It is kept and saved as soon as the database allows."),
                        QSystemTrayIcon::Warning, 10000);
                }
            }
            return false;
        }
        if (auto* model = qobject_cast<TreeModel*>(ui->appList->model())) {
            model->addTime(period.start, period.end, period.app, ids.first, ids.second);
        }
        unsavedPeriods.removeFirst();
    }
    if (wasFailing) {
        unsavedReported = false;
        if (statusBar()->currentMessage().startsWith(tr("Recorded time cannot be saved: "))) {
            statusBar()->clearMessage();
        }
    }
    return true;
}

void MainWindow::flushOpenPeriod()
{
    Sampler::Period period;
    if (Sampler(currentApp, periodStart, idle).stop(SamplingSources::instance()->now(), &period)) {
        recordPeriod(period.start, period.end, period.app);
    }
}

void MainWindow::saveBeforeEnd()
{
    flushOpenPeriod();
    if (unsavedPeriods.isEmpty() || !db.isOpen()) {
        return;
    }
    // The last chance for these periods: a lock may still clear within a few seconds.
    QSqlQuery().exec(QStringLiteral("PRAGMA busy_timeout = 3000"));
    if (!writeUnsavedPeriods()) {
        qWarning() << unsavedPeriods.size() << "recorded periods are lost:" << lastDbError;
    }
}

void MainWindow::startStopRecording(bool on)
{
    if (!on) {
        // Hours in one window must not vanish because the user paused.
        flushOpenPeriod();
    }
    recording = on;
    if (on) {
        // The form's icon shows the state by itself: only the text changes.
        ui->btnRecord->setText(tr("Recording"));
        // Screen readers say what the button shows, also when a name was set for it before.
        ui->btnRecord->setAccessibleName(ui->btnRecord->text());
        if (appTimer) {
            appTimer->start(1000);
        }
        if (trayTimer) {
            trayTimer->start(500);
        }
        if (trayIcon && frameIndex >= 0 && frameIndex < frames.size()) {
            trayIcon->setIcon(frames.at(frameIndex));
        }
    } else {
        ui->btnRecord->setText(tr("Paused"));
        ui->btnRecord->setAccessibleName(ui->btnRecord->text());
        if (appTimer) {
            appTimer->stop();
        }
        if (trayTimer) {
            trayTimer->stop();
        }
        frameIndex = 0;
        if (trayIcon) {
            trayIcon->setIcon(pausedIcon);
        }
        currentApp = AppStruct();
    }
    if (startAction) {
        startAction->setEnabled(!on);
    }
    if (pauseAction) {
        pauseAction->setEnabled(on);
    }
}

void MainWindow::on_btnRecord_toggled(bool checked)
{
    startStopRecording(checked);
}

void MainWindow::onStart()
{
    ui->btnRecord->setChecked(true);
}

void MainWindow::onStop()
{
    ui->btnRecord->setChecked(false);
}
