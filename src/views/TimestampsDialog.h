#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>

class Ui_TimestampsDialog;

// The raw unlinked periods of one day as they were stored, optionally only
// those of one application path and one window title. Read only.
class TimestampsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TimestampsDialog(QWidget* parent = nullptr);
    ~TimestampsDialog() override;

    // Fills the date label and the list from the three fields below; may run again.
    void PopulateData();

    QDate date;
    QString appPath;
    QString appTitle;

private:
    std::unique_ptr<Ui_TimestampsDialog> ui;
};
