#include "TimestampsDialog.h"

#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidgetItem>

#include "core/WallClock.h"
#include "core/util.h"
#include "ui_TimestampsDialog.h"

TimestampsDialog::TimestampsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_TimestampsDialog)
{
    ui->setupUi(this);
    ui->timestamps->setColumnCount(4);
    ui->timestamps->setHeaderLabels(
        {QStringLiteral("Application"), QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Duration")});
    QHeaderView* header = ui->timestamps->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

TimestampsDialog::~TimestampsDialog() = default;

void TimestampsDialog::PopulateData()
{
    qDebug() << "init with: date: " << date << ", apppath: " << appPath << ", apptitle: " << appTitle;
    ui->timestamps->clear();
    ui->labelDate->setText(QLocale::system().toString(date, QLocale::LongFormat));

    const QString dayStart = WallClock::text(QDateTime(date, QTime(0, 0, 0)));
    const QString dayEnd = WallClock::text(QDateTime(date, QTime(23, 59, 59)));
    QString statement = QStringLiteral("SELECT applications.path AS app_path, entries.* FROM entries, applications "
                                       "WHERE entries.application_id = applications.id "
                                       "AND entries.start_time >= :day_start AND entries.start_time <= :day_end "
                                       "AND entries.ext_entry_id IS NULL");
    if (!appPath.isEmpty()) {
        statement += QStringLiteral(" AND applications.path = :app_path");
    }
    if (!appTitle.isEmpty()) {
        statement += QStringLiteral(" AND entries.title = :app_title");
    }
    statement += QStringLiteral(" ORDER BY start_time ASC");

    QSqlQuery query;
    // A statement that cannot even be prepared carries the database's reason only until exec().
    if (!query.prepare(statement)) {
        qDebug() << query.lastError().databaseText();
        return;
    }
    query.bindValue(QStringLiteral(":day_start"), dayStart);
    query.bindValue(QStringLiteral(":day_end"), dayEnd);
    if (!appPath.isEmpty()) {
        query.bindValue(QStringLiteral(":app_path"), appPath);
    }
    if (!appTitle.isEmpty()) {
        query.bindValue(QStringLiteral(":app_title"), appTitle);
    }
    if (!query.exec()) {
        qDebug() << query.lastError().databaseText();
        return;
    }
    // A day holds hundreds of periods of a few applications, and each lookup reads the system's
    // application entries.
    QHash<QString, QIcon> icons;
    while (query.next()) {
        const QDateTime start = util::sql_to_datetime(query.value(QStringLiteral("start_time")).toString());
        const QDateTime end = util::sql_to_datetime(query.value(QStringLiteral("end_time")).toString());
        const qint64 seconds = WallClock::seconds(start, end);
        auto* row = new QTreeWidgetItem(
            QStringList {query.value(QStringLiteral("title")).toString(), start.toString(QStringLiteral("hh:mm:ss")),
                end.toString(QStringLiteral("hh:mm:ss")), util::format_time(seconds)});
        const QString path = query.value(QStringLiteral("app_path")).toString();
        auto icon = icons.constFind(path);
        if (icon == icons.constEnd())
            icon = icons.insert(path, util::get_file_icon(path));
        row->setData(0, Qt::DecorationRole, icon.value());
        ui->timestamps->addTopLevelItem(row);
    }
}
