#pragma once

#include <QDialog>
#include <QDomDocument>
#include <QString>

#include <memory>

class Ui_LinkTimeDialog;

// Asks where recorded time is to be booked: a project, one of its open tasks
// and the notes that go with the time entry. The caller fills the public
// fields, calls putData() and exec(), and after OK getData().
class LinkTimeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LinkTimeDialog(QWidget* parent = nullptr);
    ~LinkTimeDialog() override;

    QString notes;
    int projectId = 0;
    int taskId = 0;
    qint64 time = 0;

    void populateData(const QString& projectsXml);
    void populateTasks(int chosenProjectId);
    void putData();
    void getData();

private Q_SLOTS:
    void on_cbTasks_currentIndexChanged(int index);
    void on_cbProjects_activated(int index);

private:
    std::unique_ptr<Ui_LinkTimeDialog> ui;
    QDomDocument projects;
};
