#include <QAction>
#include <QDebug>
#include <QNetworkRequest>
#include <QStatusBar>
#include <QUrl>

#include "core/Keys.h"
#include "core/Registry.h"
#include "mainwindow/ClickableLabel.h"
#include "mainwindow/MainWindow.h"
#include "service/ApiRequest.h"
#include "service/LoginDialog.h"
#include "service/ProjectsDocument.h"
#include "service/ProjectsTree.h"
#include "service/RemoteEntries.h"
#include "ui_MainWindow.h"

// Sign-in at start and on demand, the session check and sign-out.

void MainWindow::initLogin()
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    const QString token = values[RegistryKey::AuthToken].toString();
    loggedIn = false;
    values[RegistryKey::isLoggedIn] = false;
    if (!token.isEmpty()) {
        QMap<QString, QVariant> user;
        if (checkToken(token, user)) {
            loggedIn = true;
            values[RegistryKey::isLoggedIn] = true;
            values[RegistryKey::AuthUser] = user;
            ui->actionLogin->setEnabled(false);
            ui->actionLogout->setEnabled(true);
        } else {
            qDebug("auth token not valid");
        }
    }
    if (loggedIn) {
        statusBar()->showMessage(tr("Loading projects..."), 0);
        initProjectsTree();
    } else {
        login();
    }
}

void MainWindow::login()
{
    statusBar()->showMessage(tr("Signing in..."), 0);
    QString token;
    QMap<QString, QVariant> user;
    QString errorText;
    bool firstPass = true;
    while (true) {
        QMap<QString, QVariant>& values = Registry::instance()->values;
        const QString username = values[RegistryKey::Username].toString();
        const QString password = values[RegistryKey::Password].toString();
        bool cancelled = false;
        bool signedIn = false;
        if (firstPass && !username.isEmpty() && !password.isEmpty()) {
            signedIn = apiLogin(username, password, token, user, errorText);
        } else {
            LoginDialog dialog(this);
            dialog.errorMessage = errorText;
            dialog.username = username;
            dialog.password = password;
            dialog.putData();
            if (dialog.exec() == QDialog::Accepted) {
                dialog.getData();
                if (dialog.remember) {
                    values[RegistryKey::Username] = dialog.username;
                    values[RegistryKey::Password] = dialog.password;
                }
                signedIn = apiLogin(dialog.username, dialog.password, token, user, errorText);
            } else {
                cancelled = true;
            }
        }
        if (signedIn) {
            loggedIn = true;
            values[RegistryKey::isLoggedIn] = true;
            values[RegistryKey::AuthToken] = token;
            values[RegistryKey::AuthUser] = user;
            ui->actionLogin->setEnabled(false);
            ui->actionLogout->setEnabled(true);
        }
        // A sign-in started from the menu while this one waited may have succeeded too.
        if (loggedIn) {
            statusBar()->showMessage(tr("Loading projects..."), 0);
            initProjectsTree();
            statusBar()->showMessage(tr("Ready"), 0);
            return;
        }
        if (cancelled) {
            statusBar()->showMessage(tr("Ready"), 0);
            return;
        }
        firstPass = false;
    }
}

void MainWindow::logout()
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    apiLogout(values[RegistryKey::AuthToken].toString());
    values[RegistryKey::AuthToken] = QString();
    values[RegistryKey::AuthUser] = QVariant();
    loggedIn = false;
    values[RegistryKey::isLoggedIn] = false;
    ui->actionLogin->setEnabled(true);
    ui->actionLogout->setEnabled(false);
    ui->projects->clear();
    loginIndicator->setText(tr("Not signed in <img src=':/icons/res/offline.png'>"));
}

bool MainWindow::apiLogin(const QString& username, const QString& password, QString& token,
    QMap<QString, QVariant>& userInfo, QString& errorText)
{
    statusBar()->showMessage(tr("Signing into Korvi..."), 0);
    // Never the password, nor the address that carries it.
    qDebug() << "login, username = " << username;
    QUrl url = ApiRequest::methodUrl(QStringLiteral("korvi.auth.login"));
    ApiRequest::setQuery(url, {{QStringLiteral("email"), username}, {QStringLiteral("password"), password}});
    QNetworkRequest request(url);
    ApiRequest api(Registry::instance()->networkManager, false);
    const ApiRequest::Result result = api.send(request, QStringLiteral("get"), QByteArray(), true);
    errorText.clear();

    if (result.ok()) {
        const QDomElement root = result.root();
        // Replies hold UTF-8 bytes one per character; the token goes out encoded from its own text.
        token = ProjectsDocument::decode(ProjectsDocument::first(root, QStringLiteral("token")).text());
        takeSignedInUser(root, userInfo);
        statusBar()->showMessage(tr("Ready"), 0);
        return true;
    }
    errorText = result.errorMessage;
    statusBar()->showMessage(tr("Ready"), 0);
    return false;
}

void MainWindow::takeSignedInUser(const QDomElement& root, QMap<QString, QVariant>& userInfo)
{
    const QDomElement apiKey = ProjectsDocument::first(root, QStringLiteral("api_key"));
    if (!apiKey.isNull()) {
        Registry::instance()->values[RegistryKey::ApiKey] = ProjectsDocument::decode(apiKey.text());
    }
    const QDomElement user = ProjectsDocument::first(root, QStringLiteral("user"));
    for (const QString& key : {QStringLiteral("id"), QStringLiteral("username"), QStringLiteral("realname")}) {
        userInfo[key] = user.attribute(key);
    }

    // The service's names arrive as UTF-8 bytes and may hold markup: the label shows rich text.
    QString name = ProjectsDocument::decode(userInfo.value(QStringLiteral("realname")).toString());
    if (name.isEmpty()) {
        name = ProjectsDocument::decode(userInfo.value(QStringLiteral("username")).toString());
    }
    loginIndicator->setText(
        tr("Signed in as ") + name.toHtmlEscaped() + QStringLiteral(" <img src=':/icons/res/online.png'>"));
}

bool MainWindow::checkToken(const QString& token, QMap<QString, QVariant>& userInfo)
{
    statusBar()->showMessage(tr("Verifying session..."), 0);
    qDebug("check token");
    RemoteEntries::Outcome result;
    const bool ok = RemoteEntries::checkToken(token, &result);
    if (ok) {
        takeSignedInUser(result.root(), userInfo);
    }
    statusBar()->showMessage(tr("Ready"), 0);
    return ok;
}

bool MainWindow::apiLogout(const QString& token)
{
    statusBar()->showMessage(tr("Signing out from Korvi..."), 0);
    QUrl url = ApiRequest::methodUrl(QStringLiteral("korvi.auth.logout"));
    ApiRequest::setQuery(url,
        {{QStringLiteral("api_key"), Registry::instance()->values[RegistryKey::ApiKey].toString()},
            {QStringLiteral("auth_token"), token}});
    QNetworkRequest request(url);
    ApiRequest api(Registry::instance()->networkManager, false);
    const bool ok = api.send(request, QStringLiteral("get"), QByteArray(), false).ok();
    statusBar()->showMessage(tr("Ready"), 0);
    return ok;
}

void MainWindow::on_actionLogin_triggered()
{
    login();
}

void MainWindow::on_actionLogout_triggered()
{
    logout();
}

void MainWindow::onStatusLoginIndicatorDblClicked()
{
    if (ui->actionLogin->isEnabled()) {
        login();
    }
}
