#include <QDebug>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QStatusBar>

#include "core/Keys.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"
#include "service/ApiRequest.h"
#include "service/ServiceBox.h"
#include "ui_MainWindow.h"

// Network start-up, the API base address and the offline countdown.

namespace {
// Tests shorten the waits, also of a program they start, through
// KORVI_TEST_NETWORK_WAITS="<retry ms>,<tick ms>".
void networkWaits(int& retryMs, int& tickMs)
{
    retryMs = 30000;
    tickMs = 1000;
    const QList<QByteArray> fromTest = qgetenv("KORVI_TEST_NETWORK_WAITS").split(',');
    if (fromTest.size() == 2 && fromTest.at(0).toInt() > 0 && fromTest.at(1).toInt() > 0) {
        retryMs = fromTest.at(0).toInt();
        tickMs = fromTest.at(1).toInt();
    }
}
// The proxy the settings name, or none.
QNetworkProxy settingsProxy(const QMap<QString, QVariant>& values)
{
    if (!values.value(RegistryKey::ProxyEnabled).toBool())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // A port beyond 16 bits reads as 0 rather than wrapping round to another port.
    bool ok = false;
    const uint port = values.value(RegistryKey::ProxyPort).toString().toUInt(&ok);
    return QNetworkProxy(QNetworkProxy::HttpProxy, values.value(RegistryKey::ProxyHost).toString(),
        ok && port <= 65535 ? quint16(port) : quint16(0));
}
} // namespace

QString MainWindow::getApiBaseUrl(const QString& url, bool sslEnabled)
{
    if (!sslEnabled && url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        return QStringLiteral("http://") + url.mid(8);
    }
    return url;
}

void MainWindow::initNetwork()
{
    Registry* registry = Registry::instance();
    auto* manager = new QNetworkAccessManager(this);
    // Qt 6 follows redirects unless told not to; the service's calls never do.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The window owns the manager; the Registry's guarded pointer forgets it with the window.
    registry->networkManager = manager;

    const QMap<QString, QVariant>& values = registry->values;
    QNetworkProxy::setApplicationProxy(settingsProxy(values));

    if (ApiRequest::isInsecureBaseUrl(values.value(RegistryKey::RealApiBaseUrl).toString())) {
        qWarning("the Korvi address is not encrypted: key, token and password travel readable");
        auto* warning = new QLabel(tr("Unencrypted connection to Korvi"), statusBar());
        warning->setObjectName(QStringLiteral("insecureConnectionWarning"));
        warning->setToolTip(tr("The Korvi address in the settings begins with http://. The API key, the session "
                               "token and the password can be read on the way."));
        statusBar()->addPermanentWidget(warning);
    }

    int retryMs = 0;
    int tickMs = 0;
    networkWaits(retryMs, tickMs);
    for (int attempt = 1;; ++attempt) {
        statusBar()->showMessage(tr("Connecting to Korvi..."), 0);
        qDebug("connecting...");
        networkTest();
        if (!online && attempt < 3) {
            statusBar()->showMessage(tr("Could not connect to Korvi"), 0);
            QTimer countdown;
            connect(&countdown, &QTimer::timeout, this, &MainWindow::onStatusbarUpdateTimer);
            reconnectTime = QDateTime::currentDateTime().addMSecs(retryMs);
            countdown.start(tickMs);
            QEventLoop loop;
            QTimer wait;
            wait.setSingleShot(true);
            connect(&wait, &QTimer::timeout, &loop, &QEventLoop::quit);
            wait.start(retryMs);
            loop.exec(QEventLoop::AllEvents);
            countdown.stop();
        }
        if (online) {
            statusBar()->showMessage(tr("Ready"), 0);
            return;
        }
        if (attempt == 3) {
            statusBar()->showMessage(tr("Could not connect to Korvi. Working offline."), 0);
            return;
        }
    }
}

void MainWindow::networkTest()
{
    Registry* registry = Registry::instance();
    QUrl url = ApiRequest::methodUrl(QStringLiteral("korvi.test.null"));
    ApiRequest::setQuery(url, {{QStringLiteral("api_key"), registry->values.value(RegistryKey::ApiKey).toString()}});
    QNetworkRequest request(url);
    ApiRequest api(registry->networkManager, true);
    online = api.send(request, QStringLiteral("get"), QByteArray(), true).ok();
}

void MainWindow::onStatusbarUpdateTimer()
{
    const qint64 seconds = QDateTime::currentDateTime().secsTo(reconnectTime);
    if (seconds < 1) {
        return;
    }
    statusBar()->showMessage(
        tr("Could not connect to Korvi. Working offline. Retrying in ") + QString::number(seconds) + tr(" sec..."), 0);
}

void MainWindow::onNetworkError(QNetworkReply::NetworkError code)
{
    const QString text = ApiRequest::networkErrorText(int(code));
    ServiceBox::show(this, QMessageBox::Warning, tr("Network error"), text, QMessageBox::Close);
    qDebug() << "network error: " << text;
}

void MainWindow::onNetworkSslError(const QList<QSslError>& errors)
{
    QString text;
    for (const QSslError& error : errors) {
        text += error.errorString() + QLatin1Char('\n');
    }
    ServiceBox::show(this, QMessageBox::Warning, tr("Network error"), tr("SSL Errors: ") + text, QMessageBox::Close);
    qDebug() << "ssl errors: " << text;
}

void MainWindow::replyFinished(QNetworkReply* reply)
{
    Q_UNUSED(reply)
}
