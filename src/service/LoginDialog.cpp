#include "LoginDialog.h"

#include "ui_LoginDialog.h"

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_LoginDialog)
{
    ui->setupUi(this);
    // The error line shows the service's own message, which must not be read as markup.
    ui->labelError->setTextFormat(Qt::PlainText);
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::putData()
{
    ui->editUsername->setText(username);
    ui->editPassword->setText(password);
    ui->checkRemember->setChecked(remember);
    ui->labelError->setText(errorMessage);
    ui->labelError->setVisible(!errorMessage.isEmpty());
}

void LoginDialog::getData()
{
    username = ui->editUsername->text();
    password = ui->editPassword->text();
    remember = ui->checkRemember->isChecked();
}
