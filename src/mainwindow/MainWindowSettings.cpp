#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>

#include <cstdlib>

#include "KorviConfig.h"
#include "MainWindow.h"
#include "core/Paths.h"
#include "core/Registry.h"
#include "mainwindow/SettingsDialog.h"
#include "ui_MainWindow.h"
#include "views/EntriesList.h"
#include "views/TimeTree.h"

namespace {

const QString kPasswordItem = QStringLiteral("Password");
const QString kAuthTokenItem = QStringLiteral("AuthToken");

// The file holds the account and the API key, so it is created owner-only and
// kept so: the settings object rewrites it through a save file that takes over
// the permissions of the file it replaces.
void prepareSettingsFile()
{
    const QString path = Paths::settingsFile();
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            qDebug() << "could not create" << path;
            return;
        }
    }
    Paths::restrictToOwner(path);
}

// A secret left in the file by an older version moves into the credential
// store and out of the file; otherwise the store has the value.
QString takeSecret(
    QSettings* settings, CredentialStore& store, const QString& fileKey, const QString& item, bool base64)
{
    if (!settings->contains(fileKey)) {
        return store.read(item);
    }
    QString value = settings->value(fileKey).toString();
    if (base64) {
        value = QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
    }
    store.write(item, value);
    settings->remove(fileKey);
    // The secret must not stay in the file until the next close.
    settings->sync();
    return value;
}

void announceMissingStore(MainWindow* window, CredentialStore& store)
{
    if (!store.takeUnavailableNotice()) {
        return;
    }
    // A permanent widget, as every status message of the start-up would hide a message at once.
    auto* label = new QLabel(MainWindow::tr("No credential store: the password cannot be remembered"));
    window->statusBar()->addPermanentWidget(label, 0);
}

void runFirstRunDialog(MainWindow* window, QSettings* settings, CredentialStore& store)
{
    SettingsDialog dialog(window);
    dialog.awayLimit = settings->value(QStringLiteral("Application/IdleLimit"), 5).toInt();
    dialog.awayEnabled = settings->value(QStringLiteral("Application/IdleEnabled"), true).toBool();
    dialog.accountName = settings->value(QStringLiteral("API/Username"), QString()).toString();
    dialog.accountPassword = store.read(kPasswordItem);
    dialog.proxyEnabled = settings->value(QStringLiteral("Proxy/Enabled"), false).toBool();
    dialog.proxyHost = settings->value(QStringLiteral("Proxy/Host"), QString()).toString();
    dialog.proxyPort = settings->value(QStringLiteral("Proxy/Port"), QString()).toString();
    dialog.sslEnabled = settings->value(QStringLiteral("API/SslEnabled"), true).toBool();
    dialog.closeToTray = settings->value(QStringLiteral("Application/CloseToTray"), true).toBool();
    dialog.minimizeToTray = settings->value(QStringLiteral("Application/MinimizeToTray"), false).toBool();
    dialog.singleClickTrayOpen = settings->value(QStringLiteral("Application/SingleClickTrayOpen"), true).toBool();
    dialog.putData();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    dialog.getData();
    prepareSettingsFile();
    settings->setValue(QStringLiteral("API/Url"), QStringLiteral(KORVI_API_BASE_URL));
    settings->setValue(QStringLiteral("Application/IdleLimit"), dialog.awayLimit);
    settings->setValue(QStringLiteral("Application/IdleEnabled"), dialog.awayEnabled);
    settings->setValue(QStringLiteral("API/Username"), dialog.accountName);
    settings->setValue(QStringLiteral("Proxy/Enabled"), dialog.proxyEnabled);
    settings->setValue(QStringLiteral("Proxy/Host"), dialog.proxyHost);
    settings->setValue(QStringLiteral("Proxy/Port"), dialog.proxyPort);
    settings->setValue(QStringLiteral("API/SslEnabled"), dialog.sslEnabled);
    settings->setValue(QStringLiteral("Application/CloseToTray"), dialog.closeToTray);
    settings->setValue(QStringLiteral("Application/MinimizeToTray"), dialog.minimizeToTray);
    settings->setValue(QStringLiteral("Application/SingleClickTrayOpen"), dialog.singleClickTrayOpen);
    store.write(kPasswordItem, dialog.accountPassword);
}

// The address the file names, or the built-in one when it names none.
QString configuredApiUrl(const QSettings* settings)
{
    const QString apiUrl = settings->value(QStringLiteral("API/Url")).toString();
    return apiUrl.trimmed().isEmpty() ? QStringLiteral(KORVI_API_BASE_URL) : apiUrl;
}

} // namespace

void MainWindow::initSettings()
{
    Registry* registry = Registry::instance();
    QMap<QString, QVariant>& values = registry->values;

    const QString dataDir = Paths::dataDir();
    if (!QDir(dataDir).exists()) {
        qDebug() << dataDir << "does not exist";
        if (!Paths::ensureDataDir()) {
            qDebug() << "could not create" << dataDir;
            QMessageBox::critical(this, tr("Error"), tr("Could not create directory: ") + dataDir, QMessageBox::Ok);
            std::_Exit(-1);
        }
        qDebug() << dataDir << "created";
    } else {
        // Directories made by older versions are tightened to owner-only as well.
        Paths::ensureDataDir();
    }

    iniSettings = new QSettings(Paths::settingsFile(), QSettings::IniFormat, this);
    QSettings* settings = iniSettings;
    Paths::restrictToOwner(Paths::settingsFile());

    values[QStringLiteral("UserAgent")] = QStringLiteral("KorviDesk/" KORVI_VERSION " Linux");

    if (!QFile::exists(Paths::settingsFile())) {
        runFirstRunDialog(this, settings, credentialStore);
    }

    const QString apiUrl = configuredApiUrl(settings);
    values[QStringLiteral("ApiKey")] = settings->value(QStringLiteral("API/ApiKey"), QString()).toString();
    values[QStringLiteral("Username")] = settings->value(QStringLiteral("API/Username"), QString()).toString();
    values[QStringLiteral("Password")]
        = takeSecret(settings, credentialStore, QStringLiteral("API/Password"), kPasswordItem, true);
    values[QStringLiteral("AuthToken")]
        = takeSecret(settings, credentialStore, QStringLiteral("API/AuthToken"), kAuthTokenItem, false);
    values[QStringLiteral("IgnoredApps")]
        = settings->value(QStringLiteral("Application/Ignored"), QStringList()).toStringList();
    values[QStringLiteral("IdleLimit")] = settings->value(QStringLiteral("Application/IdleLimit"), 5).toInt();
    values[QStringLiteral("IdleEnabled")] = settings->value(QStringLiteral("Application/IdleEnabled"), true).toBool();
    values[QStringLiteral("HideUnder")] = settings->value(QStringLiteral("Application/HideUnder"), 0).toInt();
    values[QStringLiteral("GroupByHour")] = settings->value(QStringLiteral("Application/GroupByHour"), false).toBool();
    values[QStringLiteral("ProxyEnabled")] = settings->value(QStringLiteral("Proxy/Enabled"), false).toBool();
    values[QStringLiteral("ProxyHost")] = settings->value(QStringLiteral("Proxy/Host"), QString()).toString();
    values[QStringLiteral("ProxyPort")] = settings->value(QStringLiteral("Proxy/Port"), QString()).toString();
    const bool sslEnabled = settings->value(QStringLiteral("API/SslEnabled"), true).toBool();
    values[QStringLiteral("SslEnabled")] = sslEnabled;
    values[QStringLiteral("RealApiBaseUrl")] = getApiBaseUrl(apiUrl, sslEnabled);
    values[QStringLiteral("CloseToTray")] = settings->value(QStringLiteral("Application/CloseToTray"), true).toBool();
    values[QStringLiteral("MinimizeToTray")]
        = settings->value(QStringLiteral("Application/MinimizeToTray"), false).toBool();
    values[QStringLiteral("SingleClickTrayOpen")]
        = settings->value(QStringLiteral("Application/SingleClickTrayOpen"), true).toBool();
    values[QStringLiteral("ExtensionsAdobeEnabled")]
        = settings->value(QStringLiteral("Extensions/AdobeEnabled"), true).toBool();
    values[QStringLiteral("UnlinkedListState")] = settings->value(QStringLiteral("Window/UnlinkedListState"));
    values[QStringLiteral("UnlinkedListGeometry")] = settings->value(QStringLiteral("Window/UnlinkedListGeometry"));
    values[QStringLiteral("LinkedListState")] = settings->value(QStringLiteral("Window/LinkedListState"));
    values[QStringLiteral("LinkedListGeometry")] = settings->value(QStringLiteral("Window/LinkedListGeometry"));

    QApplication::setQuitOnLastWindowClosed(!values[QStringLiteral("CloseToTray")].toBool());
    announceMissingStore(this, credentialStore);
}

void MainWindow::cleanup()
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    QSettings* settings = iniSettings;
    prepareSettingsFile();

    settings->setValue(QStringLiteral("Application/Started"), recording);
    settings->setValue(QStringLiteral("Application/HideUnder"), values[QStringLiteral("HideUnder")].toInt());
    settings->setValue(QStringLiteral("Application/Ignored"), values[QStringLiteral("IgnoredApps")]);
    settings->setValue(QStringLiteral("Application/IdleLimit"), values[QStringLiteral("IdleLimit")].toInt());
    settings->setValue(QStringLiteral("Application/IdleEnabled"), values[QStringLiteral("IdleEnabled")].toBool());
    settings->setValue(QStringLiteral("API/Username"), values[QStringLiteral("Username")]);
    credentialStore.write(kPasswordItem, values[QStringLiteral("Password")].toString());
    credentialStore.write(kAuthTokenItem, values[QStringLiteral("AuthToken")].toString());
    settings->setValue(QStringLiteral("Window/Geometry"), saveGeometry());
    settings->setValue(QStringLiteral("Window/State"), saveState(0));
    settings->setValue(QStringLiteral("Window/UnlinkedListGeometry"), ui->appList->header()->saveGeometry());
    settings->setValue(QStringLiteral("Window/UnlinkedListState"), ui->appList->header()->saveState());
    settings->setValue(QStringLiteral("Window/LinkedListGeometry"), ui->linkedEntries->header()->saveGeometry());
    settings->setValue(QStringLiteral("Window/LinkedListState"), ui->linkedEntries->header()->saveState());
    settings->setValue(QStringLiteral("Application/GroupByHour"), values[QStringLiteral("GroupByHour")]);
    settings->setValue(QStringLiteral("Proxy/Enabled"), values[QStringLiteral("ProxyEnabled")]);
    settings->setValue(QStringLiteral("Proxy/Host"), values[QStringLiteral("ProxyHost")]);
    settings->setValue(QStringLiteral("Proxy/Port"), values[QStringLiteral("ProxyPort")]);
    settings->setValue(QStringLiteral("API/SslEnabled"), values[QStringLiteral("SslEnabled")]);
    settings->setValue(QStringLiteral("Application/CloseToTray"), values[QStringLiteral("CloseToTray")]);
    settings->setValue(QStringLiteral("Application/MinimizeToTray"), values[QStringLiteral("MinimizeToTray")]);
    settings->setValue(
        QStringLiteral("Application/SingleClickTrayOpen"), values[QStringLiteral("SingleClickTrayOpen")]);
    settings->setValue(QStringLiteral("Extensions/AdobeEnabled"), values[QStringLiteral("ExtensionsAdobeEnabled")]);

    announceMissingStore(this, credentialStore);
}

void MainWindow::onTrayMenuOptions()
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    SettingsDialog dialog(this);
    dialog.awayEnabled = values[QStringLiteral("IdleEnabled")].toBool();
    dialog.awayLimit = values[QStringLiteral("IdleLimit")].toInt();
    dialog.accountName = values[QStringLiteral("Username")].toString();
    dialog.accountPassword = values[QStringLiteral("Password")].toString();
    dialog.proxyEnabled = values[QStringLiteral("ProxyEnabled")].toBool();
    dialog.proxyHost = values[QStringLiteral("ProxyHost")].toString();
    dialog.proxyPort = values[QStringLiteral("ProxyPort")].toString();
    dialog.sslEnabled = values[QStringLiteral("SslEnabled")].toBool();
    dialog.closeToTray = values[QStringLiteral("CloseToTray")].toBool();
    dialog.minimizeToTray = values[QStringLiteral("MinimizeToTray")].toBool();
    dialog.singleClickTrayOpen = values[QStringLiteral("SingleClickTrayOpen")].toBool();
    dialog.putData();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    dialog.getData();
    const bool sslBefore = values[QStringLiteral("SslEnabled")].toBool();
    values[QStringLiteral("IdleEnabled")] = dialog.awayEnabled;
    values[QStringLiteral("IdleLimit")] = dialog.awayLimit;
    values[QStringLiteral("Username")] = dialog.accountName;
    values[QStringLiteral("Password")] = dialog.accountPassword;
    values[QStringLiteral("ProxyEnabled")] = dialog.proxyEnabled;
    values[QStringLiteral("ProxyHost")] = dialog.proxyHost;
    values[QStringLiteral("ProxyPort")] = dialog.proxyPort;
    values[QStringLiteral("SslEnabled")] = dialog.sslEnabled;
    values[QStringLiteral("CloseToTray")] = dialog.closeToTray;
    values[QStringLiteral("MinimizeToTray")] = dialog.minimizeToTray;
    values[QStringLiteral("SingleClickTrayOpen")] = dialog.singleClickTrayOpen;
    QApplication::setQuitOnLastWindowClosed(!values[QStringLiteral("CloseToTray")].toBool());
    if (!iniSettings)
        return;
    // The next request goes where the new setting says, not where the start-up said.
    if (dialog.sslEnabled != sslBefore)
        values[QStringLiteral("RealApiBaseUrl")] = getApiBaseUrl(configuredApiUrl(iniSettings), dialog.sslEnabled);
    // A crash before the close must not lose what was just accepted.
    cleanup();
    iniSettings->sync();
}

void MainWindow::on_action_Settings_triggered()
{
    onTrayMenuOptions();
}
