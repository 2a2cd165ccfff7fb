#include <QProgressBar>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QVariant>

#include "core/DatabaseFailure.h"
#include "core/SqlIds.h"
#include "core/util.h"
#include "mainwindow/MainWindow.h"
#include "service/EntryLinker.h"
#include "service/ServiceBox.h"
#include "service/ServiceChange.h"
#include "service/UnconfirmedBookings.h"
#include "ui_MainWindow.h"
#include "views/TreeModel.h"

// Booking entries to a task and taking them back.

namespace {
// Where and when the earlier bookings went, so the user can look for them at Korvi.
QString earlierBookings(const QList<UnconfirmedBookings::Mark>& marks)
{
    QStringList lines;
    for (const UnconfirmedBookings::Mark& mark : marks) {
        const QString line = QObject::tr("to \"%1\", sent %2").arg(mark.taskName, mark.sentAt);
        if (!lines.contains(line))
            lines.append(line);
    }
    const qsizetype shown = 5;
    QString text = lines.mid(0, shown).join(QStringLiteral("\n"));
    if (lines.size() > shown)
        text += QStringLiteral("\n") + QObject::tr("(%1 more)").arg(lines.size() - shown);
    return text;
}

bool askRebook(QWidget* parent, const QList<UnconfirmedBookings::Mark>& marks)
{
    const QString text = QObject::tr("This time may already be at Korvi: an earlier booking of it got no answer "
                                     "that could be read.\n\n%1\n\nCheck at Korvi before booking it again. Book "
                                     "this time anyway?")
                             .arg(earlierBookings(marks));
    return ServiceBox::show(parent, QMessageBox::Question, QObject::tr("Time may already be at Korvi"), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}
} // namespace

bool MainWindow::connectEntriesWithTask(const QStringList& entries, const QString& taskId, const QString& notes)
{
    // The view that handed the entries over takes them out only when they are booked.
    return _connectEntriesWithTask(entries, taskId, notes, true);
}

bool MainWindow::_connectEntriesWithTask(
    const QStringList& entries, const QString& taskId, const QString& notes, bool addToLinked)
{
    Q_UNUSED(addToLinked) // the linked list shows every booking, also the rules'
    const QList<UnconfirmedBookings::Mark> marks = UnconfirmedBookings::of(entries);
    if (!marks.isEmpty() && !askRebook(this, marks))
        return false;
    const std::optional<EntryLinker::Booking> booking = bookEntries(entries, taskId, notes, !marks.isEmpty());
    if (!booking && !entries.isEmpty()) {
        CallOutcome stillRecording(
            tr("Information"), tr("This time is still being recorded. It can be booked once its period has ended."));
        ServiceBox::tell(this, stillRecording);
    }
    return booking && booking->linked();
}

std::optional<EntryLinker::Booking> MainWindow::bookEntries(
    const QStringList& entries, const QString& taskId, const QString& notes, bool rebookUnconfirmed)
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
    EntryLinker::Booking booking = EntryLinker::link(closed, taskId, notes, rebookUnconfirmed);
    // The rows show their mark while the box tells of it.
    if (booking.unconfirmed)
        showUnconfirmedBookings();
    const bool told = ServiceBox::tell(this, booking.outcome);
    // A box nobody saw, as at an exit, is told again at the next start.
    if (booking.unconfirmed && told)
        UnconfirmedBookings::setTold(booking.marked);
    if (!booking.linked())
        return booking;
    if (closed.size() != entries.size()) {
        // The view takes out the rows it handed over, the open period's with them.
        QTimer::singleShot(0, this, &MainWindow::refileOpenPeriod);
    }
    if (auto* model = qobject_cast<TreeModel*>(ui->linkedEntries->model()))
        model->addLinkedTimeGroups(booking.groups, taskId);
    return booking;
}

QStringList MainWindow::unlinkEntries(const QStringList& entries)
{
    const auto progress = [this](int value, int total) {
        progressBar->setRange(0, total);
        progressBar->setValue(value);
        progressBar->show();
    };
    const auto ask = [this](const CallOutcome& question) {
        return ServiceBox::show(this, QMessageBox::Question, question.title, question.text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes;
    };
    EntryLinker::Unbooking result = EntryLinker::unlink(entries, progress, ask);
    progressBar->hide();
    for (CallOutcome& failure : result.failures)
        ServiceBox::tell(this, failure);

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
    return result.unlinked;
}

void MainWindow::clearUnconfirmedBooking(const QStringList& entries)
{
    QString problem;
    if (!UnconfirmedBookings::clear(SqlIds::parse(entries), &problem)) {
        CallOutcome failure(DatabaseFailure::title(), problem);
        ServiceBox::tell(this, failure);
    }
    showUnconfirmedBookings();
}

void MainWindow::showUnconfirmedBookings()
{
    if (auto* model = qobject_cast<TreeModel*>(ui->appList->model()))
        model->reloadUnconfirmed();
}

void MainWindow::tellUnconfirmedBookings()
{
    const QList<UnconfirmedBookings::Mark> marks = UnconfirmedBookings::untold();
    if (marks.isEmpty())
        return;
    const QString text
        = tr("When KorviDesk ended last time, Korvi had given no answer that could be read to a "
             "booking. The time may be at Korvi all the same:\n\n%1\n\nCheck there before booking "
             "it again. Its entries are marked \"may already be at Korvi\" in the unlinked tree of "
             "%2. Booking them asks first; \"This time is not at Korvi\" on them clears the mark.")
              .arg(earlierBookings(marks), UnconfirmedBookings::daysOf(marks).join(QStringLiteral(", ")));
    CallOutcome untold(tr("Time may already be at Korvi"), text);
    if (ServiceBox::tell(this, untold))
        UnconfirmedBookings::setTold(UnconfirmedBookings::ids(marks));
}
