#include "SettingsDialog.h"

#include "ui_SettingsDialog.h"

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_SettingsDialog)
{
    ui->setupUi(this);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::putData()
{
    ui->checkAwayEnabled->setChecked(awayEnabled);
    ui->spinAwayLimit->setValue(awayLimit);
    // Setting an unchanged check box emits nothing, so the enabled states are set here too.
    on_checkAwayEnabled_toggled(awayEnabled);
    ui->editUsername->setText(accountName);
    ui->editPassword->setText(accountPassword);
    ui->checkProxyEnabled->setChecked(proxyEnabled);
    ui->editProxyHost->setText(proxyHost);
    ui->editProxyPort->setText(proxyPort);
    ui->checkSslEnabled->setChecked(sslEnabled);
    on_checkProxyEnabled_toggled(proxyEnabled);
    // Filling the fields above fires the note; it is only for changes the user makes.
    ui->labelProxyNote->hide();
    ui->checkCloseToTray->setChecked(closeToTray);
    ui->checkMinimizeToTray->setChecked(minimizeToTray);
    ui->checkSingleClickTrayOpen->setChecked(singleClickTrayOpen);
}

void SettingsDialog::getData()
{
    awayEnabled = ui->checkAwayEnabled->isChecked();
    awayLimit = ui->spinAwayLimit->value();
    accountName = ui->editUsername->text();
    accountPassword = ui->editPassword->text();
    proxyEnabled = ui->checkProxyEnabled->isChecked();
    proxyHost = ui->editProxyHost->text();
    proxyPort = ui->editProxyPort->text();
    sslEnabled = ui->checkSslEnabled->isChecked();
    closeToTray = ui->checkCloseToTray->isChecked();
    minimizeToTray = ui->checkMinimizeToTray->isChecked();
    singleClickTrayOpen = ui->checkSingleClickTrayOpen->isChecked();
}

void SettingsDialog::on_checkSslEnabled_toggled(bool checked)
{
    Q_UNUSED(checked)
    ui->labelProxyNote->show();
}

void SettingsDialog::on_editProxyPort_textChanged(const QString& text)
{
    Q_UNUSED(text)
    ui->labelProxyNote->show();
}

void SettingsDialog::on_editProxyHost_textChanged(const QString& text)
{
    Q_UNUSED(text)
    ui->labelProxyNote->show();
}

void SettingsDialog::on_checkProxyEnabled_toggled(bool checked)
{
    ui->editProxyHost->setEnabled(checked);
    ui->editProxyPort->setEnabled(checked);
    ui->labelProxyNote->show();
}

void SettingsDialog::on_checkAwayEnabled_toggled(bool checked)
{
    ui->spinAwayLimit->setEnabled(checked);
}
