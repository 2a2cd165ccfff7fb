#pragma once

#include <QDialog>

#include <memory>

class Ui_AboutDialog;

// The about box: name and version, the web site, and where the settings and
// the recorded time are kept. Its button asks for the same update check as the menu.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    // "Build on Feb 23 2012 at 16:10" from the compiler's date and time texts.
    static QString buildLine(const char* date, const char* time);

Q_SIGNALS:
    void checkForUpdates();

private Q_SLOTS:
    void on_btnCheckForUpdates_clicked();

private:
    std::unique_ptr<Ui_AboutDialog> ui;
};
