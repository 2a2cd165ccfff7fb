#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class Ui_AwayEditDialog;

// Asks what a stretch of away time was: shows when it ran and how long, and
// offers its current title and a few presets. It writes nothing itself.
class AwayEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AwayEditDialog(QWidget* parent = nullptr);
    ~AwayEditDialog() override;

    void populateData();
    // Reads the periods of entryIds into the times, the duration and the field.
    void putData();
    void getData();

    QString awayDescription;
    QStringList entryIds;

private Q_SLOTS:
    void on_listPresets_currentRowChanged(int currentRow);

private:
    std::unique_ptr<Ui_AwayEditDialog> ui;
};
