#pragma once

#include <QDialog>

#include <memory>

class QTreeWidgetItem;
class Ui_IgnoredAppsDialog;

// Edits the list of excluded application paths in the Registry in place: every
// add or remove takes effect at once, and closing undoes nothing.
class IgnoredAppsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit IgnoredAppsDialog(QWidget* parent = nullptr);
    ~IgnoredAppsDialog() override;

    // True once an add stored a path or a remove took a selected row away.
    bool changed = false;

private Q_SLOTS:
    void on_btRemove_clicked();
    void on_btAdd_clicked();

private:
    QTreeWidgetItem* makeRow(const QString& path) const;

    std::unique_ptr<Ui_IgnoredAppsDialog> ui;
};
