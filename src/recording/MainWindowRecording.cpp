#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>

#include <algorithm>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/WallClock.h"
#include "core/util.h"
#include "mainwindow/MainWindow.h"
#include "recording/Probes.h"
#include "recording/Sampler.h"
#include "recording/SamplingSources.h"
#include "ui_MainWindow.h"
#include "views/TimeTree.h"
#include "views/TreeModel.h"

namespace {
// The open period is stored once it has lasted this long and brought up to date this often:
// a crash or a power cut loses no more of it.
constexpr int checkpointSeconds = 10;
} // namespace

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
    const Sampler::Tick tick
        = Sampler(currentApp, periodStart, idle, samplingTrail).tick(sample, *SamplingSources::instance());
    if (tick.awayEnded && trayIcon) {
        trayIcon->showMessage(tr("Away time detected"), Sampler::awayMessage(tick.awayStart, tick.awayEnd),
            QSystemTrayIcon::Information, 10000);
    }
    if (tick.awayFrom.isValid()) {
        takeBackAwayTime(tick.awayFrom);
    }
    for (const Sampler::Period& period : tick.ended) {
        recordPeriod(period.start, period.end, period.app, tick.awayReach.isValid());
    }
    keepRecentAfter(tick.awayReach);
    checkpointOpenPeriod();
}

void MainWindow::takeBackAwayTime(const QDateTime& from)
{
    for (RecordedPeriod& period : unsavedPeriods) {
        if (period.mayBecomeAway && period.end > from) {
            period.end = qMax(period.start, from);
        }
    }
    bool tried = false;
    bool ok = true;
    for (RecordedPeriod& period : recentPeriods) {
        if (period.end <= from) {
            continue;
        }
        period.end = qMax(period.start, from);
        tried = true;
        if (!storePeriod(period)) {
            ok = false;
            unsavedPeriods.append(period);
        }
    }
    if (tried) {
        reportWrite(ok);
    }
}

void MainWindow::keepRecentAfter(const QDateTime& reach)
{
    const auto settled = [&reach](const RecordedPeriod& period) { return !reach.isValid() || period.end <= reach; };
    recentPeriods.removeIf(settled);
    for (RecordedPeriod& period : unsavedPeriods) {
        period.mayBecomeAway = period.mayBecomeAway && !settled(period);
    }
}

void MainWindow::recordPeriod(const QDateTime& start, const QDateTime& end, const AppStruct& app, bool mayBecomeAway)
{
    RecordedPeriod period;
    if (openPeriod.isOpenedBy(start, app)) {
        period = openPeriod;
    } else {
        period.opened = start;
        period.start = start;
        period.app = app;
    }
    period.end = end < period.start ? period.start : end;
    period.mayBecomeAway = mayBecomeAway;
    openPeriod = RecordedPeriod();
    unsavedPeriods.append(period);
    reportWrite(writeUnsavedPeriods());
}

void MainWindow::checkpointOpenPeriod()
{
    if (currentApp.appPath.isEmpty()) {
        return;
    }
    const QDateTime now = SamplingSources::instance()->now();
    if (!openPeriod.isOpenedBy(periodStart, currentApp)) {
        openPeriod = RecordedPeriod();
        openPeriod.opened = periodStart;
        openPeriod.start = periodStart;
        openPeriod.app = currentApp;
        lastCheckpoint = periodStart;
    }
    // Also when the clock was set back by as much: the rows must follow it.
    if (qAbs(lastCheckpoint.secsTo(now)) < checkpointSeconds) {
        return;
    }
    lastCheckpoint = now;
    // Periods that ended before this one go first, so the rows keep their order.
    if (!writeUnsavedPeriods()) {
        reportWrite(false);
        return;
    }
    openPeriod.end = now < openPeriod.start ? openPeriod.start : now;
    reportWrite(storePeriod(openPeriod));
}

bool MainWindow::storePeriod(RecordedPeriod& period)
{
    const QList<RecordedPeriod::StoredRow> before = period.rows;
    QList<RecordedPeriod::StoredRow> dropped;
    if (!storeDbPeriod(period, &dropped)) {
        // The tree shows only what the database holds, or time that no row has would be booked later.
        qWarning() << "Could not record the period of" << period.app.appPath << "from" << WallClock::text(period.start)
                   << "to" << WallClock::text(period.end) << ":" << lastDbError.text();
        return false;
    }
    auto* model = qobject_cast<TreeModel*>(ui->appList->model());
    if (!model) {
        return true;
    }
    for (const RecordedPeriod::StoredRow& row : std::as_const(period.rows)) {
        const auto shown = std::find_if(before.cbegin(), before.cend(),
            [&row](const RecordedPeriod::StoredRow& old) { return old.entryId == row.entryId; });
        if (shown == before.cend()) {
            model->addTime(row.start, row.end, period.app, row.appId, row.entryId);
        } else if (WallClock::text(shown->end) != WallClock::text(row.end)) {
            model->changeTime(row.start, shown->end, row.end, period.app, row.appId, row.entryId);
        }
    }
    for (const RecordedPeriod::StoredRow& row : std::as_const(dropped)) {
        model->changeTime(row.start, row.end, QDateTime(), period.app, row.appId, row.entryId);
    }
    return true;
}

void MainWindow::reportWrite(bool ok)
{
    if (!ok) {
        if (!unsavedReported) {
            // Once, until a write succeeds again: a message every second would bury everything else.
            unsavedReported = true;
            const QString text = tr("Recorded time cannot be saved: ") + lastDbError.text();
            statusBar()->showMessage(text);
            if (trayIcon) {
                trayIcon->showMessage(tr("Recorded time cannot be saved"),
                    lastDbError.text() + QStringLiteral("\n")
                        + tr("It is kept and saved as soon as the database allows."),
                    QSystemTrayIcon::Warning, 10000);
            }
        }
        return;
    }
    if (unsavedReported) {
        unsavedReported = false;
        if (statusBar()->currentMessage().startsWith(tr("Recorded time cannot be saved: "))) {
            statusBar()->clearMessage();
        }
    }
}

bool MainWindow::writeUnsavedPeriods()
{
    while (!unsavedPeriods.isEmpty()) {
        if (!storePeriod(unsavedPeriods.first())) {
            return false;
        }
        const RecordedPeriod stored = unsavedPeriods.takeFirst();
        if (stored.mayBecomeAway) {
            recentPeriods.append(stored);
        }
    }
    return true;
}

QStringList MainWindow::rowsStillRecording() const
{
    QStringList ids = openPeriod.entryIds();
    for (const RecordedPeriod& period : unsavedPeriods) {
        ids += period.entryIds();
    }
    return ids;
}

void MainWindow::refileOpenPeriod()
{
    auto* model = qobject_cast<TreeModel*>(ui->appList->model());
    if (!model) {
        return;
    }
    for (const RecordedPeriod::StoredRow& row : std::as_const(openPeriod.rows)) {
        model->changeTime(row.start, row.end, row.end, openPeriod.app, row.appId, row.entryId);
    }
}

void MainWindow::flushOpenPeriod()
{
    Sampler::Period period;
    if (Sampler(currentApp, periodStart, idle, samplingTrail).stop(SamplingSources::instance()->now(), &period)) {
        recordPeriod(period.start, period.end, period.app);
    }
}

void MainWindow::saveBeforeEnd()
{
    endingWrites = true;
    flushOpenPeriod();
    if (unsavedPeriods.isEmpty()) {
        return;
    }
    // The last chance for these periods: a lock may still clear within a few seconds.
    if (db.isOpen() && QSqlQuery().exec(QStringLiteral("PRAGMA busy_timeout = 3000")) && writeUnsavedPeriods()) {
        return;
    }
    saveToRecoveryFile();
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
