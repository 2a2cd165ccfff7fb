#include <QProgressBar>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QVariant>

#include "core/util.h"
#include "mainwindow/MainWindow.h"
#include "service/EntryLinker.h"
#include "service/LinkOutcome.h"
#include "service/ServiceBox.h"
#include "service/ServiceChange.h"
#include "ui_MainWindow.h"
#include "views/TreeModel.h"

// Booking entries to a task and taking them back.

namespace {
void tell(QWidget* parent, const EntryLinker::Failure& failure)
{
    ServiceBox::warn(parent, failure.title, failure.text);
}
} // namespace

void MainWindow::connectEntriesWithTask(const QStringList& entries, const QString& taskId, const QString& notes)
{
    const bool linked = _connectEntriesWithTask(entries, taskId, notes, true);
    // The view that handed the entries over takes them out only when they are booked.
    LinkOutcome::reportLinked(sender(), linked);
}

bool MainWindow::_connectEntriesWithTask(
    const QStringList& entries, const QString& taskId, const QString& notes, bool addToLinked)
{
    Q_UNUSED(addToLinked) // the linked list shows every booking, also the rules'
    const std::optional<EntryLinker::Booking> booking = bookEntries(entries, taskId, notes);
    if (!booking && !entries.isEmpty()) {
        tell(this,
            EntryLinker::Failure {tr("Information"),
                tr("This time is still being recorded. It can be booked once its period has ended.")});
    }
    return booking && booking->linked;
}

std::optional<EntryLinker::Booking> MainWindow::bookEntries(
    const QStringList& entries, const QString& taskId, const QString& notes)
{
    // Rows still being recorded are booked once they are closed: a booked duration must not
    // change under the service. A rules run passes over them without a word.
    QStringList closed = entries;
    for (const QString& id : rowsStillRecording())
        closed.removeAll(id);
    if (closed.isEmpty())
        return std::nullopt;
    // While the program ends the booking is refused, and no box could say why: the status bar does.
    if (ServiceChange::ending())
        statusBar()->showMessage(ServiceChange::waitingText(), 0);
    const EntryLinker::Booking booking = EntryLinker::link(closed, taskId, notes);
    tell(this, booking.failure);
    if (!booking.linked)
        return booking;
    if (closed.size() != entries.size()) {
        // The view takes out the rows it handed over, the open period's with them.
        QTimer::singleShot(0, this, &MainWindow::refileOpenPeriod);
    }
    if (auto* model = qobject_cast<TreeModel*>(ui->linkedEntries->model()))
        model->addLinkedTimeGroups(booking.groups, taskId);
    return booking;
}

void MainWindow::unlinkEntries(const QStringList& entries)
{
    const auto progress = [this](int value, int total) {
        progressBar->setRange(0, total);
        progressBar->setValue(value);
        progressBar->show();
    };
    const auto ask = [this](const EntryLinker::Failure& question) {
        return ServiceBox::show(this, QMessageBox::Question, question.title, question.text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes;
    };
    const EntryLinker::Unbooking result = EntryLinker::unlink(entries, progress, ask);
    progressBar->hide();
    for (const EntryLinker::Failure& failure : result.failures)
        tell(this, failure);

    // Only rows unlinked now go back; one still linked would be booked twice from there.
    auto* model = qobject_cast<TreeModel*>(ui->appList->model());
    if (model && !result.unlinked.isEmpty()) {
        progressBar->setRange(0, int(result.unlinked.size()));
        progressBar->setValue(0);
        progressBar->show();
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT applications.path AS app_path, applications.name AS app_name, entries.* "
                                     "FROM applications, entries WHERE applications.id = entries.application_id AND "
                                     "entries.id = :id AND entries.ext_entry_id IS NULL"));
        for (const QString& id : result.unlinked) {
            query.bindValue(QStringLiteral(":id"), id.toLongLong());
            if (!query.exec() || !query.next())
                continue;
            AppStruct app;
            app.appPath = query.value(QStringLiteral("app_path")).toString();
            app.appName = query.value(QStringLiteral("app_name")).toString();
            app.windowTitle = query.value(QStringLiteral("title")).toString();
            app.appIcon = util::get_file_icon(app.appPath);
            model->addTime(util::sql_to_datetime(query.value(QStringLiteral("start_time")).toString()),
                util::sql_to_datetime(query.value(QStringLiteral("end_time")).toString()), app,
                query.value(QStringLiteral("application_id")).toInt(), id.toInt());
            progressBar->setValue(progressBar->value() + 1);
        }
        progressBar->hide();
    }
    LinkOutcome::reportUnlinked(sender(), result.unlinked);
}
