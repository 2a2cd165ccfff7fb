#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

class Ui_ApplyRulesForDateRangeDialog;

// Chooses the first and last day over which the rules are applied, by hand or by a preset.
class ApplyRulesForDateRangeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ApplyRulesForDateRangeDialog(QWidget* parent = nullptr);
    ~ApplyRulesForDateRangeDialog() override;

    void getData();

    QDate date_from;
    QDate date_to;

public Q_SLOTS:
    void done(int result) override;

private Q_SLOTS:
    void on_dateEditTo_dateChanged(const QDate& date);
    void on_dateEditFrom_dateChanged(const QDate& date);
    void on_cbPresets_currentIndexChanged(int index);

private:
    void PopulateData();
    void showCustom();

    std::unique_ptr<Ui_ApplyRulesForDateRangeDialog> ui;
    bool updating = false;
};
