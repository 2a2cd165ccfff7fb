#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class Ui_AddTaskListDialog;

// Names a new task list and picks its project; the caller sends it to the service.
class AddTaskListDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddTaskListDialog(QWidget* parent = nullptr);
    ~AddTaskListDialog() override;

    QString name;
    int projectId = 0;

    void populateData(const QString& projectsXml);
    void putData();
    void getData();

protected:
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void on_editTaskListName_textChanged(const QString& text);
    void done(int result) override;

private:
    std::unique_ptr<Ui_AddTaskListDialog> ui;
    QString xml;
};
