#include "AwayEditDialog.h"

#include <QDateTime>
#include <QSqlQuery>

#include "core/SqlIds.h"
#include "core/WallClock.h"
#include "core/util.h"
#include "ui_AwayEditDialog.h"

AwayEditDialog::AwayEditDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_AwayEditDialog)
{
    ui->setupUi(this);
    populateData();
}

AwayEditDialog::~AwayEditDialog() = default;

void AwayEditDialog::populateData()
{
    ui->listPresets->clear();
    ui->listPresets->insertItem(0, QStringLiteral("On the phone"));
    ui->listPresets->insertItem(1, QStringLiteral("Meeting"));
    ui->listPresets->insertItem(2, QStringLiteral("Lunch"));
}

void AwayEditDialog::putData()
{
    // The ids reach the statement text, so only whole positive numbers go in.
    const QString ids = SqlIds::inList(entryIds);

    QDateTime start;
    QDateTime end;
    QString title;
    qint64 total = 0;
    int count = 0;
    if (!ids.isEmpty()) {
        QSqlQuery query;
        if (query.exec(QStringLiteral("SELECT start_time, end_time, title FROM entries WHERE id IN (%1)").arg(ids))) {
            while (query.next()) {
                start = util::sql_to_datetime(query.value(0).toString());
                end = util::sql_to_datetime(query.value(1).toString());
                title = query.value(2).toString();
                total += WallClock::seconds(start, end);
                ++count;
            }
        }
    }

    ui->editDescription->setText(title);
    ui->labelStartTime->setText(start.isNull() ? QString() : start.toString(QStringLiteral("hh:mm:ss")));
    ui->labelEndTime->setText(end.isNull() ? QString() : end.toString(QStringLiteral("hh:mm:ss")));
    ui->labelDuration->setText(util::format_time(total));
    if (count > 1) {
        ui->widgetTimes->hide();
    }
    ui->editDescription->selectAll();
    ui->editDescription->setFocus(Qt::OtherFocusReason);
}

void AwayEditDialog::getData()
{
    awayDescription = ui->editDescription->text();
}

void AwayEditDialog::on_listPresets_currentRowChanged(int currentRow)
{
    // A window activation that arrives after the dialog closed focuses the list,
    // which then makes its first row current: the accepted text must stay.
    if (currentRow < 0 || !isVisible()) {
        return;
    }
    ui->editDescription->setText(ui->listPresets->item(currentRow)->text());
}
