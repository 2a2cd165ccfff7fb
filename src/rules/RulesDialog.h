#pragma once

#include <QDialog>
#include <QUrl>

#include <memory>

class QListWidgetItem;
class Ui_RulesDialog;

// Lists every rule in matching order and describes the current one. It never
// writes the rules itself: each change is asked of the main window by a
// signal, after which the list is read again.
class RulesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RulesDialog(QWidget* parent = nullptr);
    ~RulesDialog() override;

    void PopulateData();
    void refresh();
    void selectRule(int rule_id);
    void showRuleDescription(int rule_id);

Q_SIGNALS:
    void signalEditRuleDialog(int rule_id);
    void signalAddRuleDialog();
    void signalRemoveRule(int rule_id);
    void signalActivateRule(int rule_id, bool active);
    void signalMoveRule(int rule_id, int delta_pos);
    void signalApplyRules();
    void signalDuplicateRule(int rule_id);

private Q_SLOTS:
    void on_btnDuplicate_clicked();
    void on_rules_itemDoubleClicked(QListWidgetItem* item);
    void on_rules_itemChanged(QListWidgetItem* item);
    void on_btnApplyRules_clicked();
    void on_btnDown_clicked();
    void on_btnUp_clicked();
    void on_btnRemove_clicked();
    void on_btnEdit_clicked();
    void on_btnAdd_clicked();
    void on_description_anchorClicked(const QUrl& url);
    void on_rules_currentRowChanged(int currentRow);

private:
    // The id of the first selected row, 0 when none is selected.
    int selectedRuleId() const;
    void moveSelected(int delta_pos);
    void editRule(int rule_id);
    void selectLastRow();

    std::unique_ptr<Ui_RulesDialog> ui;
    bool populated = false;
};
