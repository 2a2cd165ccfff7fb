#include "AboutDialog.h"

#include <QDate>
#include <QLocale>
#include <QTime>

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
    // When this file was compiled, which is when the program was built.
    ui->label_4->setText(buildLine(__DATE__, __TIME__));
    const QString site = QStringLiteral(KORVI_SITE_URL).toHtmlEscaped();
    ui->label_5->setText(QStringLiteral("<a href=\"%1/\">%1</a>").arg(site));
    ui->label_files->setText(
        tr("INI File:\n") + Paths::settingsFile() + tr("\nSQLite File:\n") + Paths::databaseFile());
}

AboutDialog::~AboutDialog() = default;

QString AboutDialog::buildLine(const char* date, const char* time)
{
    // The compiler pads a day below 10 with a blank: "Mar  3 2026".
    const QLocale c = QLocale::c();
    const QDate day = c.toDate(QString::fromLatin1(date).simplified(), QStringLiteral("MMM d yyyy"));
    const QTime clock = QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm:ss"));
    return tr("Build on %1 at %2")
        .arg(c.toString(day, QStringLiteral("MMM d yyyy")), c.toString(clock, QStringLiteral("hh:mm")));
}

void AboutDialog::on_btnCheckForUpdates_clicked()
{
    Q_EMIT checkForUpdates();
}
