#include <QDebug>
#include <QNetworkRequest>
#include <QUrl>

#include "core/Keys.h"
#include "core/Registry.h"
#include "mainwindow/LineEdit.h"
#include "mainwindow/MainWindow.h"
#include "service/ApiRequest.h"
#include "service/ProjectsTree.h"
#include "service/ServiceBox.h"
#include "ui_MainWindow.h"
#include "views/EntriesList.h"
#include "views/TreeModel.h"

// Loading the user's projects into the projects tree, and the projects filter field.

void MainWindow::initProjectsTree()
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    if (!values[RegistryKey::isLoggedIn].toBool()) {
        qDebug("abort init projects. not logged in.");
        return;
    }
    const QMap<QString, QVariant> user = values[RegistryKey::AuthUser].toMap();
    qDebug() << "auth user: " << user.value(QStringLiteral("username")).toString();

    QUrl url = ApiRequest::methodUrl(QStringLiteral("korvi.projects.findByUser"));
    ApiRequest::setQuery(url,
        {{QStringLiteral("api_key"), values[RegistryKey::ApiKey].toString()},
            {QStringLiteral("auth_token"), values[RegistryKey::AuthToken].toString()},
            {QStringLiteral("user_id"), user.value(QStringLiteral("id")).toString()},
            {QStringLiteral("include_task_lists"), QStringLiteral("1")},
            {QStringLiteral("include_tasks"), QStringLiteral("1")}});
    QNetworkRequest request(url);
    ApiRequest api(Registry::instance()->networkManager, false);
    const ApiRequest::Result result = api.send(request, QStringLiteral("get"), QByteArray(), false);

    if (!result.ok()) {
        qDebug("error loading projects xml");
        // A failed load keeps the projects the user had; only a reply nobody
        // has reported yet needs a box of its own.
        if (result.untold())
            ServiceBox::warn(ui->projects, tr("Error"), tr("Could not load projects tree"));
        // Another user's projects are not kept for this one.
        if (projectsUserId != user.value(QStringLiteral("id")).toString()) {
            // Nor the names taken from them: rule descriptions and task look-ups read these.
            values[RegistryKey::XmlProjectsList] = QString();
            for (const QLatin1String map :
                {RegistryKey::mapTaskNames, RegistryKey::mapTaskParentProjects, RegistryKey::mapTaskParentTasklists,
                    RegistryKey::mapProjectNames, RegistryKey::mapTasklistNames}) {
                values.remove(map);
            }
            ui->projects->clear();
        }
        return;
    }
    ui->projects->initTree(result.document);
    ui->projects->expandAll();
    values[RegistryKey::XmlProjectsList] = result.reply;
    projectsUserId = user.value(QStringLiteral("id")).toString();

    // The linked list names its rows from the maps this load has just renewed.
    if (auto* linked = qobject_cast<TreeModel*>(ui->linkedEntries->model())) {
        ui->linkedEntries->saveExpandedNodes();
        linked->refreshTree();
        ui->linkedEntries->restoreExpandedNodes();
    }
}

void MainWindow::on_action_RefreshProjects_triggered()
{
    qDebug("app menu refresh");
    initProjectsTree();
}

void MainWindow::on_editFilterProjects_textChanged(const QString& text)
{
    qDebug("on filter projects changed");
    if (ui->btnSyncFilters->isChecked()) {
        ui->editFilter->setText(text);
    }
    filterProjectsTimer.setSingleShot(true);
    filterProjectsTimer.start(500);
}
