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
#include "core/Keys.h"
#include "core/Paths.h"
#include "core/Registry.h"
#include "mainwindow/SettingsDialog.h"
#include "ui_MainWindow.h"
#include "views/EntriesList.h"
#include "views/TimeTree.h"

namespace {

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
    dialog.awayLimit = settings->value(SettingsKey::IdleLimit, 5).toInt();
    dialog.awayEnabled = settings->value(SettingsKey::IdleEnabled, true).toBool();
    dialog.accountName = settings->value(SettingsKey::Username, QString()).toString();
    dialog.accountPassword = store.read(CredentialKey::Password);
    dialog.proxyEnabled = settings->value(SettingsKey::ProxyEnabled, false).toBool();
    dialog.proxyHost = settings->value(SettingsKey::ProxyHost, QString()).toString();
    dialog.proxyPort = settings->value(SettingsKey::ProxyPort, QString()).toString();
    dialog.sslEnabled = settings->value(SettingsKey::SslEnabled, true).toBool();
    dialog.closeToTray = settings->value(SettingsKey::CloseToTray, true).toBool();
    dialog.minimizeToTray = settings->value(SettingsKey::MinimizeToTray, false).toBool();
    dialog.singleClickTrayOpen = settings->value(SettingsKey::SingleClickTrayOpen, true).toBool();
    dialog.putData();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    dialog.getData();
    prepareSettingsFile();
    settings->setValue(SettingsKey::Url, QStringLiteral(KORVI_API_BASE_URL));
    settings->setValue(SettingsKey::IdleLimit, dialog.awayLimit);
    settings->setValue(SettingsKey::IdleEnabled, dialog.awayEnabled);
    settings->setValue(SettingsKey::Username, dialog.accountName);
    settings->setValue(SettingsKey::ProxyEnabled, dialog.proxyEnabled);
    settings->setValue(SettingsKey::ProxyHost, dialog.proxyHost);
    settings->setValue(SettingsKey::ProxyPort, dialog.proxyPort);
    settings->setValue(SettingsKey::SslEnabled, dialog.sslEnabled);
    settings->setValue(SettingsKey::CloseToTray, dialog.closeToTray);
    settings->setValue(SettingsKey::MinimizeToTray, dialog.minimizeToTray);
    settings->setValue(SettingsKey::SingleClickTrayOpen, dialog.singleClickTrayOpen);
    store.write(CredentialKey::Password, dialog.accountPassword);
}

// The address the file names, or the built-in one when it names none.
QString configuredApiUrl(const QSettings* settings)
{
    const QString apiUrl = settings->value(SettingsKey::Url).toString();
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

    values[RegistryKey::UserAgent] = QStringLiteral("KorviDesk/" KORVI_VERSION " Linux");

    if (!QFile::exists(Paths::settingsFile())) {
        runFirstRunDialog(this, settings, credentialStore);
    }

    const QString apiUrl = configuredApiUrl(settings);
    values[RegistryKey::ApiKey] = settings->value(SettingsKey::ApiKey, QString()).toString();
    values[RegistryKey::Username] = settings->value(SettingsKey::Username, QString()).toString();
    values[RegistryKey::Password]
        = takeSecret(settings, credentialStore, SettingsKey::Password, CredentialKey::Password, true);
    values[RegistryKey::AuthToken]
        = takeSecret(settings, credentialStore, SettingsKey::AuthToken, CredentialKey::AuthToken, false);
    values[RegistryKey::IgnoredApps] = settings->value(SettingsKey::Ignored, QStringList()).toStringList();
    values[RegistryKey::IdleLimit] = settings->value(SettingsKey::IdleLimit, 5).toInt();
    values[RegistryKey::IdleEnabled] = settings->value(SettingsKey::IdleEnabled, true).toBool();
    values[RegistryKey::HideUnder] = settings->value(SettingsKey::HideUnder, 0).toInt();
    values[RegistryKey::GroupByHour] = settings->value(SettingsKey::GroupByHour, false).toBool();
    values[RegistryKey::ProxyEnabled] = settings->value(SettingsKey::ProxyEnabled, false).toBool();
    values[RegistryKey::ProxyHost] = settings->value(SettingsKey::ProxyHost, QString()).toString();
    values[RegistryKey::ProxyPort] = settings->value(SettingsKey::ProxyPort, QString()).toString();
    const bool sslEnabled = settings->value(SettingsKey::SslEnabled, true).toBool();
    values[RegistryKey::SslEnabled] = sslEnabled;
    values[RegistryKey::RealApiBaseUrl] = getApiBaseUrl(apiUrl, sslEnabled);
    values[RegistryKey::CloseToTray] = settings->value(SettingsKey::CloseToTray, true).toBool();
    values[RegistryKey::MinimizeToTray] = settings->value(SettingsKey::MinimizeToTray, false).toBool();
    values[RegistryKey::SingleClickTrayOpen] = settings->value(SettingsKey::SingleClickTrayOpen, true).toBool();
    values[RegistryKey::ExtensionsAdobeEnabled] = settings->value(SettingsKey::ExtensionsAdobeEnabled, true).toBool();
    values[RegistryKey::UnlinkedListState] = settings->value(SettingsKey::UnlinkedListState);
    values[RegistryKey::UnlinkedListGeometry] = settings->value(SettingsKey::UnlinkedListGeometry);
    values[RegistryKey::LinkedListState] = settings->value(SettingsKey::LinkedListState);
    values[RegistryKey::LinkedListGeometry] = settings->value(SettingsKey::LinkedListGeometry);

    QApplication::setQuitOnLastWindowClosed(!values[RegistryKey::CloseToTray].toBool());
    announceMissingStore(this, credentialStore);
}

void MainWindow::cleanup()
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    QSettings* settings = iniSettings;
    prepareSettingsFile();

    settings->setValue(SettingsKey::Started, recording);
    settings->setValue(SettingsKey::HideUnder, values[RegistryKey::HideUnder].toInt());
    settings->setValue(SettingsKey::Ignored, values[RegistryKey::IgnoredApps]);
    settings->setValue(SettingsKey::IdleLimit, values[RegistryKey::IdleLimit].toInt());
    settings->setValue(SettingsKey::IdleEnabled, values[RegistryKey::IdleEnabled].toBool());
    settings->setValue(SettingsKey::Username, values[RegistryKey::Username]);
    credentialStore.write(CredentialKey::Password, values[RegistryKey::Password].toString());
    credentialStore.write(CredentialKey::AuthToken, values[RegistryKey::AuthToken].toString());
    settings->setValue(SettingsKey::WindowGeometry, saveGeometry());
    settings->setValue(SettingsKey::WindowState, saveState(0));
    settings->setValue(SettingsKey::UnlinkedListGeometry, ui->appList->header()->saveGeometry());
    settings->setValue(SettingsKey::UnlinkedListState, ui->appList->header()->saveState());
    settings->setValue(SettingsKey::LinkedListGeometry, ui->linkedEntries->header()->saveGeometry());
    settings->setValue(SettingsKey::LinkedListState, ui->linkedEntries->header()->saveState());
    settings->setValue(SettingsKey::GroupByHour, values[RegistryKey::GroupByHour]);
    settings->setValue(SettingsKey::ProxyEnabled, values[RegistryKey::ProxyEnabled]);
    settings->setValue(SettingsKey::ProxyHost, values[RegistryKey::ProxyHost]);
    settings->setValue(SettingsKey::ProxyPort, values[RegistryKey::ProxyPort]);
    settings->setValue(SettingsKey::SslEnabled, values[RegistryKey::SslEnabled]);
    settings->setValue(SettingsKey::CloseToTray, values[RegistryKey::CloseToTray]);
    settings->setValue(SettingsKey::MinimizeToTray, values[RegistryKey::MinimizeToTray]);
    settings->setValue(SettingsKey::SingleClickTrayOpen, values[RegistryKey::SingleClickTrayOpen]);
    settings->setValue(SettingsKey::ExtensionsAdobeEnabled, values[RegistryKey::ExtensionsAdobeEnabled]);

    announceMissingStore(this, credentialStore);
}

void MainWindow::onTrayMenuOptions()
{
    QMap<QString, QVariant>& values = Registry::instance()->values;
    SettingsDialog dialog(this);
    dialog.awayEnabled = values[RegistryKey::IdleEnabled].toBool();
    dialog.awayLimit = values[RegistryKey::IdleLimit].toInt();
    dialog.accountName = values[RegistryKey::Username].toString();
    dialog.accountPassword = values[RegistryKey::Password].toString();
    dialog.proxyEnabled = values[RegistryKey::ProxyEnabled].toBool();
    dialog.proxyHost = values[RegistryKey::ProxyHost].toString();
    dialog.proxyPort = values[RegistryKey::ProxyPort].toString();
    dialog.sslEnabled = values[RegistryKey::SslEnabled].toBool();
    dialog.closeToTray = values[RegistryKey::CloseToTray].toBool();
    dialog.minimizeToTray = values[RegistryKey::MinimizeToTray].toBool();
    dialog.singleClickTrayOpen = values[RegistryKey::SingleClickTrayOpen].toBool();
    dialog.putData();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    dialog.getData();
    const bool sslBefore = values[RegistryKey::SslEnabled].toBool();
    values[RegistryKey::IdleEnabled] = dialog.awayEnabled;
    values[RegistryKey::IdleLimit] = dialog.awayLimit;
    values[RegistryKey::Username] = dialog.accountName;
    values[RegistryKey::Password] = dialog.accountPassword;
    values[RegistryKey::ProxyEnabled] = dialog.proxyEnabled;
    values[RegistryKey::ProxyHost] = dialog.proxyHost;
    values[RegistryKey::ProxyPort] = dialog.proxyPort;
    values[RegistryKey::SslEnabled] = dialog.sslEnabled;
    values[RegistryKey::CloseToTray] = dialog.closeToTray;
    values[RegistryKey::MinimizeToTray] = dialog.minimizeToTray;
    values[RegistryKey::SingleClickTrayOpen] = dialog.singleClickTrayOpen;
    QApplication::setQuitOnLastWindowClosed(!values[RegistryKey::CloseToTray].toBool());
    if (!iniSettings)
        return;
    // The next request goes where the new setting says, not where the start-up said.
    if (dialog.sslEnabled != sslBefore)
        values[RegistryKey::RealApiBaseUrl] = getApiBaseUrl(configuredApiUrl(iniSettings), dialog.sslEnabled);
    // A crash before the close must not lose what was just accepted.
    cleanup();
    iniSettings->sync();
}

void MainWindow::on_action_Settings_triggered()
{
    onTrayMenuOptions();
}
