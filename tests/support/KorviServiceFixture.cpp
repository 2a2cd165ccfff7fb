#include "KorviServiceFixture.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QWidget>

#include "core/Keys.h"
#include "core/Registry.h"
#include "service/ApiRequest.h"
#include "service/ProjectsTree.h"

KorviServiceFixture::KorviServiceFixture() = default;

KorviServiceFixture::~KorviServiceFixture()
{
    Registry* registry = Registry::instance();
    if (ownManager && registry->networkManager == ownManager) {
        registry->networkManager = nullptr;
    }
    delete ownManager;
}

bool KorviServiceFixture::start()
{
    if (korvi.listenLocal() == 0) {
        return false;
    }
    Registry* registry = Registry::instance();
    registry->values[QStringLiteral("RealApiBaseUrl")] = korvi.baseUrl();
    if (registry->values.value(QStringLiteral("UserAgent")).toString().isEmpty()) {
        registry->values[QStringLiteral("UserAgent")] = QStringLiteral("KorviDesk/test");
    }
    if (!registry->networkManager) {
        ownManager = new QNetworkAccessManager;
        registry->networkManager = ownManager;
    }
    return true;
}

bool KorviServiceFixture::startTls()
{
    if (korvi.listenTls() == 0) {
        return false;
    }
    Registry::instance()->values[QStringLiteral("RealApiBaseUrl")] = korvi.baseUrl(true);
    return true;
}

QString KorviServiceFixture::signIn(const QString& email)
{
    const QJsonArray users = korvi.dump()[QStringLiteral("users")].toArray();
    for (const QJsonValue value : users) {
        const QJsonObject user = value.toObject();
        if (user[QStringLiteral("email")].toString() != email) {
            continue;
        }
        const QByteArray reply = korvi.state().call(QStringLiteral("korvi.auth.login"), QByteArrayLiteral("GET"),
            {{QStringLiteral("email"), email},
                {QStringLiteral("password"), user[QStringLiteral("password")].toString()}});
        QDomDocument document;
        if (!document.setContent(reply)) {
            return QString();
        }
        QString token = document.documentElement().elementsByTagName(QStringLiteral("token")).at(0).toElement().text();
        Registry* registry = Registry::instance();
        registry->values[QStringLiteral("ApiKey")] = user[QStringLiteral("api_key")].toString();
        registry->values[QStringLiteral("AuthToken")] = token;
        registry->values[QStringLiteral("isLoggedIn")] = true;
        return token;
    }
    return QString();
}

QList<KorviService::Request> KorviServiceFixture::requests(const QString& method) const
{
    return method.isEmpty() ? korvi.requests() : korvi.requests(method);
}

KorviService::Request KorviServiceFixture::lastRequest() const
{
    return korvi.requests().isEmpty() ? KorviService::Request() : korvi.requests().constLast();
}

bool KorviServiceFixture::loadProjects(QWidget* window) const
{
    QUrl url = ApiRequest::methodUrl(QStringLiteral("korvi.projects.findByUser"));
    ApiRequest::setQuery(url,
        {{"api_key", demoApiKey()},
            {"auth_token", Registry::instance()->values.value(RegistryKey::AuthToken).toString()},
            {"user_id", QString::number(demoUserId())}, {"include_task_lists", "1"}, {"include_tasks", "1"}});
    QNetworkRequest request(url);
    ApiRequest api(Registry::instance()->networkManager, false);
    const ApiRequest::Result result = api.send(request, QStringLiteral("get"), QByteArray(), false);
    if (!result.ok())
        return false;
    Registry::instance()->values[RegistryKey::XmlProjectsList] = result.reply;
    window->findChild<ProjectsTree*>(QStringLiteral("projects"))->initTree(result.reply);
    return true;
}
