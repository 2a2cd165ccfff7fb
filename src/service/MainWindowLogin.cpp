#include <QAction>
#include <QDebug>
#include <QStatusBar>

#include "core/Registry.h"
#include "mainwindow/ClickableLabel.h"
#include "mainwindow/MainWindow.h"
#include "service/LoginDialog.h"
#include "service/ProjectsDocument.h"
#include "service/ProjectsTree.h"
#include "ui_MainWindow.h"

// Sign-in at start and on demand, the session check and sign-out.

void MainWindow::initLogin()
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    const QString token = values[QStringLiteral("AuthToken")].toString();
    loggedIn = false;
    values[QStringLiteral("isLoggedIn")] = false;
    if (!token.isEmpty()) {
        QMap<QString, QVariant> user;
        if (checkToken(token, user)) {
            loggedIn = true;
            values[QStringLiteral("isLoggedIn")] = true;
            values[QStringLiteral("AuthUser")] = user;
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
        const QString username = values[QStringLiteral("Username")].toString();
        const QString password = values[QStringLiteral("Password")].toString();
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
                    values[QStringLiteral("Username")] = dialog.username;
                    values[QStringLiteral("Password")] = dialog.password;
                }
                signedIn = apiLogin(dialog.username, dialog.password, token, user, errorText);
            } else {
                cancelled = true;
            }
        }
        if (signedIn) {
            loggedIn = true;
            values[QStringLiteral("isLoggedIn")] = true;
            values[QStringLiteral("AuthToken")] = token;
            values[QStringLiteral("AuthUser")] = user;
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
    apiLogout(values[QStringLiteral("AuthToken")].toString());
    values[QStringLiteral("AuthToken")] = QString();
    values[QStringLiteral("AuthUser")] = QVariant();
    loggedIn = false;
    values[QStringLiteral("isLoggedIn")] = false;
    ui->actionLogin->setEnabled(true);
    ui->actionLogout->setEnabled(false);
    ui->projects->clear();
    loginIndicator->setText(tr("Not signed in <img src=':/icons/res/offline.png'>"));
}

void MainWindow::showSignedIn(const QMap<QString, QVariant>& userInfo)
{
    // The service's names arrive as UTF-8 bytes and may hold markup: the label shows rich text.
    QString name = ProjectsDocument::decode(userInfo.value(QStringLiteral("realname")).toString());
    if (name.isEmpty()) {
        name = ProjectsDocument::decode(userInfo.value(QStringLiteral("username")).toString());
    }
    loginIndicator->setText(
        tr("Signed in as ") + name.toHtmlEscaped() + QStringLiteral(" <img src=':/icons/res/online.png'>"));
}

bool MainWindow::apiLogin(const QString& username, const QString& password, QString& token,
    QMap<QString, QVariant>& userInfo, QString& errorText)
{
    Q_UNUSED(username)
    Q_UNUSED(password)
    Q_UNUSED(token)
    Q_UNUSED(userInfo)
    errorText.clear();
    return false;
}

bool MainWindow::checkToken(const QString& token, QMap<QString, QVariant>& userInfo)
{
    Q_UNUSED(token)
    Q_UNUSED(userInfo)
    return false;
}

bool MainWindow::apiLogout(const QString& token)
{
    Q_UNUSED(token)
    return false;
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
