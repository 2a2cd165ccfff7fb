#include "IgnoredAppsDialog.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QTreeWidgetItem>

#include "core/Keys.h"
#include "core/Registry.h"
#include "core/util.h"
#include "ui_IgnoredAppsDialog.h"

IgnoredAppsDialog::IgnoredAppsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_IgnoredAppsDialog)
{
    ui->setupUi(this);
    const QStringList paths = Registry::instance()->values[RegistryKey::IgnoredApps].toStringList();
    for (const QString& path : paths) {
        qDebug() << path;
        ui->ignoredApps->addTopLevelItem(makeRow(path));
    }
    changed = false;
}

IgnoredAppsDialog::~IgnoredAppsDialog() = default;

QTreeWidgetItem* IgnoredAppsDialog::makeRow(const QString& path) const
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, path);
    row->setIcon(0, util::get_file_icon(path));
    return row;
}

void IgnoredAppsDialog::on_btAdd_clicked()
{
    const QString path = QInputDialog::getText(this, QStringLiteral("Add Application"),
        QStringLiteral("Application Path"), QLineEdit::Normal, QStringLiteral("Enter path here"))
                             .trimmed();
    qDebug() << "entered: " << path;
    if (path.isEmpty()) {
        return;
    }
    if (!QFileInfo::exists(path)) {
        // The path is the user's own text: it must not be read as markup.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
            QStringLiteral("Application \"%1\" does not exist.").arg(path), QMessageBox::Close, this);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::NoButton);
        box.exec();
        return;
    }
    if (!ui->ignoredApps->findItems(path, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty()) {
        qDebug("app already exists");
        return;
    }
    ui->ignoredApps->addTopLevelItem(makeRow(path));
    QStringList list = Registry::instance()->values[RegistryKey::IgnoredApps].toStringList();
    list.append(path);
    Registry::instance()->values[RegistryKey::IgnoredApps] = list;
    changed = true;
}

void IgnoredAppsDialog::on_btRemove_clicked()
{
    QStringList list = Registry::instance()->values[RegistryKey::IgnoredApps].toStringList();
    QStringList selected;
    const QList<QTreeWidgetItem*> rows = ui->ignoredApps->selectedItems();
    for (const QTreeWidgetItem* row : rows) {
        selected.append(row->text(0));
    }
    for (const QString& path : std::as_const(selected)) {
        qDebug() << path;
        const QList<QTreeWidgetItem*> matches
            = ui->ignoredApps->findItems(path, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        qDeleteAll(matches);
        list.removeAll(path);
        changed = true;
    }
    Registry::instance()->values[RegistryKey::IgnoredApps] = list;
}
