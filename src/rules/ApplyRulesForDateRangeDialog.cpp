#include "ApplyRulesForDateRangeDialog.h"

#include <QMessageBox>

#include "ui_ApplyRulesForDateRangeDialog.h"

ApplyRulesForDateRangeDialog::ApplyRulesForDateRangeDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ApplyRulesForDateRangeDialog)
{
    ui->setupUi(this);
    PopulateData();
}

ApplyRulesForDateRangeDialog::~ApplyRulesForDateRangeDialog() = default;

void ApplyRulesForDateRangeDialog::PopulateData()
{
    ui->dateEditFrom->setDate(QDate::currentDate());
    ui->dateEditTo->setDate(QDate::currentDate());
    ui->cbPresets->clear();
    ui->cbPresets->addItem(tr("Today"), QStringLiteral("today"));
    ui->cbPresets->addItem(tr("Yesterday"), QStringLiteral("yesterday"));
    ui->cbPresets->addItem(tr("3 Days Back"), QStringLiteral("3 days back"));
    ui->cbPresets->addItem(tr("This Week"), QStringLiteral("this week"));
    ui->cbPresets->addItem(tr("Previous Week"), QStringLiteral("prev week"));
    ui->cbPresets->addItem(tr("This Month"), QStringLiteral("this month"));
    ui->cbPresets->addItem(tr("Previous Month"), QStringLiteral("prev month"));
    ui->cbPresets->addItem(tr("Custom"), QStringLiteral("custom"));
}

void ApplyRulesForDateRangeDialog::done(int result)
{
    // A reversed range holds no day: the run would book nothing and say nothing.
    if (result == QDialog::Accepted && ui->dateEditFrom->date() > ui->dateEditTo->date()) {
        QMessageBox::critical(
            this, tr("Validation Error"), tr("The first day must not be after the last day."), QMessageBox::Ok);
        ui->dateEditFrom->setFocus();
        return;
    }
    QDialog::done(result);
}

void ApplyRulesForDateRangeDialog::getData()
{
    date_from = ui->dateEditFrom->date();
    date_to = ui->dateEditTo->date();
}

void ApplyRulesForDateRangeDialog::on_cbPresets_currentIndexChanged(int index)
{
    const QString key = ui->cbPresets->itemData(index).toString();
    const QDate today = QDate::currentDate();
    const int weekday = today.dayOfWeek();
    const QDate monthStart(today.year(), today.month(), 1);
    QDate first;
    QDate last;
    if (key == QLatin1String("today")) {
        first = last = today;
    } else if (key == QLatin1String("yesterday")) {
        first = last = today.addDays(-1);
    } else if (key == QLatin1String("3 days back")) {
        first = today.addDays(-3);
        last = today;
    } else if (key == QLatin1String("this week")) {
        first = today.addDays(-(weekday - 1));
        last = first.addDays(6);
    } else if (key == QLatin1String("prev week")) {
        first = today.addDays(-(weekday + 6));
        last = first.addDays(6);
    } else if (key == QLatin1String("this month")) {
        first = monthStart;
        last = monthStart.addMonths(1).addDays(-1);
    } else if (key == QLatin1String("prev month")) {
        first = monthStart.addMonths(-1);
        last = first.addMonths(1).addDays(-1);
    }
    updating = true;
    if (first.isValid()) {
        ui->dateEditFrom->setDate(first);
        ui->dateEditTo->setDate(last);
    }
    updating = false;
}

void ApplyRulesForDateRangeDialog::showCustom()
{
    if (updating)
        return;
    const int custom = ui->cbPresets->findData(QStringLiteral("custom"), Qt::UserRole, Qt::MatchExactly);
    if (custom >= 0)
        ui->cbPresets->setCurrentIndex(custom);
}

void ApplyRulesForDateRangeDialog::on_dateEditTo_dateChanged(const QDate& date)
{
    Q_UNUSED(date)
    showCustom();
}

void ApplyRulesForDateRangeDialog::on_dateEditFrom_dateChanged(const QDate& date)
{
    Q_UNUSED(date)
    showCustom();
}
