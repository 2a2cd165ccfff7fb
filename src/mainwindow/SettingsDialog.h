#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class Ui_SettingsDialog;

// The options dialog. It keeps no settings itself: the caller fills the public
// fields, calls putData() and exec(), and after OK calls getData() and reads them.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    void putData();
    void getData();

    int awayLimit = 0;
    bool awayEnabled = false;
    QString accountName;
    QString accountPassword;
    bool proxyEnabled = false;
    QString proxyHost;
    QString proxyPort;
    bool sslEnabled = false;
    bool closeToTray = false;
    bool minimizeToTray = false;
    bool singleClickTrayOpen = false;

private Q_SLOTS:
    void on_checkSslEnabled_toggled(bool checked);
    void on_editProxyPort_textChanged(const QString& text);
    void on_editProxyHost_textChanged(const QString& text);
    void on_checkProxyEnabled_toggled(bool checked);
    void on_checkAwayEnabled_toggled(bool checked);

private:
    std::unique_ptr<Ui_SettingsDialog> ui;
};
