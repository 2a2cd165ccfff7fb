#include "AboutDialog.h"

#include "KorviConfig.h"
#include "core/Paths.h"
#include "ui_AboutDialog.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_AboutDialog)
{
    ui->setupUi(this);
    // Name, version and site follow the build settings rather than the form.
    ui->label->setText(tr("Korvi Desk %1").arg(QStringLiteral(KORVI_VERSION)));
    const QString site = QStringLiteral(KORVI_SITE_URL).toHtmlEscaped();
    ui->label_5->setText(QStringLiteral("<a href=\"%1/\">%1</a>").arg(site));
    ui->label_files->setText(
        tr("INI File:\n") + Paths::settingsFile() + tr("\nSQLite File:\n") + Paths::databaseFile());
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::on_btnCheckForUpdates_clicked()
{
    Q_EMIT checkForUpdates();
}
