#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class Ui_LoginDialog;

// The sign-in form; the caller fills the fields, calls putData() and exec(),
// and after OK getData() and reads them back.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LoginDialog(QWidget* parent = nullptr);
    ~LoginDialog() override;

    QString username;
    QString password;
    bool remember = false;
    QString errorMessage;

    void putData();
    void getData();

private:
    std::unique_ptr<Ui_LoginDialog> ui;
};
