#include "ServiceState.h"

#include <QDateTime>
#include <QJsonArray>
#include <QXmlStreamWriter>

#include <functional>

namespace {
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString param(const ServiceState::Params& params, const QString& key, bool* present = nullptr)
{
    for (const auto& pair : params) {
        if (pair.first == key) {
            if (present) {
                *present = true;
            }
            return pair.second;
        }
    }
    if (present) {
        *present = false;
    }
    return QString();
}

// A reply document written by `body` below an "ok" root.
QByteArray okReply(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("rsp"));
    xml.writeAttribute(QStringLiteral("status"), QStringLiteral("ok"));
    if (body) {
        body(xml);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

void writeUser(QXmlStreamWriter& xml, const QJsonObject& user)
{
    xml.writeTextElement(QStringLiteral("api_key"), user[QStringLiteral("api_key")].toString());
    xml.writeStartElement(QStringLiteral("user"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(user[QStringLiteral("id")].toInt()));
    xml.writeAttribute(QStringLiteral("username"), user[QStringLiteral("username")].toString());
    xml.writeAttribute(QStringLiteral("realname"), user[QStringLiteral("realname")].toString());
    xml.writeEndElement();
}

void writeTask(QXmlStreamWriter& xml, const QJsonObject& task)
{
    xml.writeStartElement(QStringLiteral("task"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(task[QStringLiteral("id")].toInt()));
    xml.writeAttribute(QStringLiteral("name"), task[QStringLiteral("name")].toString());
    xml.writeAttribute(QStringLiteral("complete"),
        task[QStringLiteral("complete")].toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("tasklist_id"), QString::number(task[QStringLiteral("tasklist_id")].toInt()));
    xml.writeAttribute(QStringLiteral("billable"),
        task[QStringLiteral("billable")].toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("description"), task[QStringLiteral("description")].toString());
    xml.writeTextElement(QStringLiteral("price_per_hour"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("due_date"), QString());
    xml.writeEndElement();
}

void writeEntry(QXmlStreamWriter& xml, const QJsonObject& entry)
{
    xml.writeStartElement(QStringLiteral("entry"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(entry[QStringLiteral("id")].toInt()));
    xml.writeAttribute(QStringLiteral("task_id"), QString::number(entry[QStringLiteral("task_id")].toInt()));
    xml.writeTextElement(QStringLiteral("date"), entry[QStringLiteral("date")].toString());
    xml.writeTextElement(QStringLiteral("duration"), QString::number(entry[QStringLiteral("duration")].toInteger()));
    xml.writeTextElement(QStringLiteral("start"), entry[QStringLiteral("start")].toString());
    xml.writeTextElement(QStringLiteral("end"), entry[QStringLiteral("end")].toString());
    xml.writeTextElement(QStringLiteral("description"), entry[QStringLiteral("description")].toString());
    xml.writeEndElement();
}

// Ids travel as decimal text; anything else is refused rather than read as 0.
bool readId(const QString& text, int& id)
{
    bool ok = false;
    id = text.toInt(&ok);
    return ok && id > 0;
}

QByteArray missing(const QString& key)
{
    return ServiceState::errorReply(QStringLiteral("100"), QStringLiteral("Missing or bad parameter: ") + key);
}

QByteArray denied()
{
    return ServiceState::errorReply(QStringLiteral("105"), QStringLiteral("Access denied"));
}

QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    QJsonObject result;
    for (const auto& pair : values) {
        result.insert(pair.first, pair.second);
    }
    return result;
}
} // namespace

ServiceState::ServiceState()
{
    load(defaultData());
}

QJsonObject ServiceState::defaultData()
{
    QJsonObject result;
    result[QStringLiteral("users")] = QJsonArray {
        object({{QStringLiteral("id"), 5}, {QStringLiteral("email"), QStringLiteral("demo@example.org")},
            {QStringLiteral("password"), QStringLiteral("demo+pass")},
            {QStringLiteral("username"), QStringLiteral("demo@example.org")},
            {QStringLiteral("realname"), QStringLiteral("Jürgen Dämo")},
            {QStringLiteral("api_key"), QStringLiteral("K5demo")}}),
        object({{QStringLiteral("id"), 6}, {QStringLiteral("email"), QStringLiteral("other@example.org")},
            {QStringLiteral("password"), QStringLiteral("other")},
            {QStringLiteral("username"), QStringLiteral("other@example.org")},
            {QStringLiteral("realname"), QStringLiteral("Other User")},
            {QStringLiteral("api_key"), QStringLiteral("K6other")}}),
    };
    result[QStringLiteral("clients")] = QJsonArray {
        object({{QStringLiteral("id"), 7}, {QStringLiteral("name"), QStringLiteral("ACME Ünited")}}),
        object({{QStringLiteral("id"), 8}, {QStringLiteral("name"), QStringLiteral("Globex")}}),
    };
    const auto project = [](int id, const QString& name, int client, int user) {
        return object({{QStringLiteral("id"), id}, {QStringLiteral("name"), name},
            {QStringLiteral("client_id"), client}, {QStringLiteral("user_ids"), QJsonArray {user}}});
    };
    result[QStringLiteral("projects")] = QJsonArray {
        project(42, QStringLiteral("Website"), 7, 5),
        project(43, QStringLiteral("Mobile app"), 7, 5),
        project(44, QStringLiteral("Интранет"), 8, 5),
        project(45, QStringLiteral("Other's project"), 8, 6),
    };
    const auto list = [](int id, const QString& name, int projectId) {
        return object(
            {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("project_id"), projectId}});
    };
    result[QStringLiteral("task_lists")] = QJsonArray {
        list(100, QStringLiteral("Design"), 42),
        list(101, QStringLiteral("Backend"), 42),
        list(102, QStringLiteral("Releases"), 43),
        list(103, QStringLiteral("Общее"), 44),
        list(104, QStringLiteral("Hidden"), 45),
    };
    const auto task = [](int id, const QString& name, int listId, bool complete) {
        return object({{QStringLiteral("id"), id}, {QStringLiteral("name"), name},
            {QStringLiteral("tasklist_id"), listId}, {QStringLiteral("description"), QString()},
            {QStringLiteral("complete"), complete}, {QStringLiteral("billable"), true}});
    };
    result[QStringLiteral("tasks")] = QJsonArray {
        task(500, QStringLiteral("Mockups"), 100, false),
        task(501, QStringLiteral("Logo — final"), 100, true),
        task(502, QStringLiteral("API & docs"), 101, false),
        task(503, QStringLiteral("Store listing"), 102, false),
        task(504, QStringLiteral("Überblick"), 103, false),
        task(505, QStringLiteral("Not yours"), 104, false),
    };
    result[QStringLiteral("entries")] = QJsonArray();
    result[QStringLiteral("tokens")] = QJsonObject();
    result[QStringLiteral("next_id")] = 1000;
    return result;
}

void ServiceState::load(const QJsonObject& value)
{
    data = value;
    const QStringList tables = {QStringLiteral("users"), QStringLiteral("clients"), QStringLiteral("projects"),
        QStringLiteral("task_lists"), QStringLiteral("tasks"), QStringLiteral("entries")};
    for (const QString& table : tables) {
        if (!data[table].isArray()) {
            data[table] = QJsonArray();
        }
    }
    if (!data[QStringLiteral("tokens")].isObject()) {
        data[QStringLiteral("tokens")] = QJsonObject();
    }
    if (data[QStringLiteral("next_id")].toInt() <= 0) {
        data[QStringLiteral("next_id")] = 1000;
    }
}

const QList<ServiceState::Method>& ServiceState::methods()
{
    // The verbs the client uses; the other one is refused, so a client that
    // sends the wrong form fails here as it would against the real service.
    static const QList<Method> table = {
        {QStringLiteral("korvi.test.null"), "GET", Signing::None, &ServiceState::testNull},
        {QStringLiteral("korvi.auth.login"), "GET", Signing::None, &ServiceState::login},
        {QStringLiteral("korvi.auth.checkToken"), "GET", Signing::Session, &ServiceState::checkToken},
        {QStringLiteral("korvi.auth.logout"), "GET", Signing::SessionAndKey, &ServiceState::logout},
        {QStringLiteral("korvi.projects.findByUser"), "GET", Signing::SessionAndKey, &ServiceState::findByUser},
        {QStringLiteral("korvi.tasks.add"), "POST", Signing::SessionAndKey, &ServiceState::addTask},
        {QStringLiteral("korvi.tasklists.add"), "POST", Signing::SessionAndKey, &ServiceState::addTaskList},
        {QStringLiteral("korvi.tasks.update"), "POST", Signing::SessionAndKey, &ServiceState::updateTask},
        {QStringLiteral("korvi.entries.addBulk"), "POST", Signing::SessionAndKey, &ServiceState::addBulk},
        {QStringLiteral("korvi.entries.getInfo"), "GET", Signing::SessionAndKey, &ServiceState::entryInfo},
        {QStringLiteral("korvi.entries.update"), "POST", Signing::SessionAndKey, &ServiceState::updateEntry},
        {QStringLiteral("korvi.entries.delete"), "POST", Signing::SessionAndKey, &ServiceState::deleteEntry},
    };
    return table;
}

const ServiceState::Method* ServiceState::findMethod(const QString& method)
{
    for (const Method& known : methods()) {
        if (known.name == method) {
            return &known;
        }
    }
    return nullptr;
}

bool ServiceState::knownMethod(const QString& method)
{
    return findMethod(method) != nullptr;
}

QByteArray ServiceState::errorReply(const QString& code, const QString& message)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("rsp"));
    xml.writeAttribute(QStringLiteral("status"), QStringLiteral("error"));
    xml.writeStartElement(QStringLiteral("error"));
    xml.writeAttribute(QStringLiteral("code"), code);
    xml.writeAttribute(QStringLiteral("message"), message);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray ServiceState::call(const QString& method, const QByteArray& verb, const Params& params)
{
    const Method* known = findMethod(method);
    if (!known) {
        return errorReply(QStringLiteral("107"), QStringLiteral("Unknown method: ") + method);
    }
    if (verb != known->verb) {
        return errorReply(
            QStringLiteral("106"), method + QStringLiteral(" expects ") + QString::fromLatin1(known->verb));
    }
    Call request {params};
    if (known->signing != Signing::None) {
        const Session current = session(params, known->signing == Signing::SessionAndKey);
        if (!current.error.isEmpty()) {
            return current.error;
        }
        request.userId = current.userId;
    }
    return (this->*known->handler)(request);
}

ServiceState::Session ServiceState::session(const Params& params, bool needApiKey) const
{
    Session result;
    const QString token = param(params, QStringLiteral("auth_token"));
    const QJsonObject tokens = data[QStringLiteral("tokens")].toObject();
    if (token.isEmpty() || !tokens.contains(token)) {
        result.error = errorReply(QStringLiteral("103"), QStringLiteral("Invalid or expired session token"));
        return result;
    }
    const int userId = tokens[token].toInt();
    if (needApiKey
        && row(QStringLiteral("users"), userId)[QStringLiteral("api_key")].toString()
            != param(params, QStringLiteral("api_key"))) {
        result.error = errorReply(QStringLiteral("102"), QStringLiteral("Invalid API key"));
        return result;
    }
    result.userId = userId;
    return result;
}

int ServiceState::indexOf(const QString& table, int id) const
{
    const QJsonArray rows = data[table].toArray();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].toObject()[QStringLiteral("id")].toInt() == id) {
            return i;
        }
    }
    return -1;
}

QJsonObject ServiceState::row(const QString& table, int id) const
{
    const int index = indexOf(table, id);
    return index < 0 ? QJsonObject() : data[table].toArray()[index].toObject();
}

void ServiceState::setRow(const QString& table, const QJsonObject& value)
{
    QJsonArray rows = data[table].toArray();
    const int index = indexOf(table, value[QStringLiteral("id")].toInt());
    if (index >= 0) {
        rows[index] = value;
        data[table] = rows;
    }
}

void ServiceState::removeRow(const QString& table, int id)
{
    QJsonArray rows = data[table].toArray();
    const int index = indexOf(table, id);
    if (index >= 0) {
        rows.removeAt(index);
        data[table] = rows;
    }
}

void ServiceState::append(const QString& table, const QJsonObject& value)
{
    QJsonArray rows = data[table].toArray();
    rows.append(value);
    data[table] = rows;
}

int ServiceState::takeId()
{
    const int id = data[QStringLiteral("next_id")].toInt();
    data[QStringLiteral("next_id")] = id + 1;
    return id;
}

bool ServiceState::ownsProject(int userId, int projectId) const
{
    return row(QStringLiteral("projects"), projectId)[QStringLiteral("user_ids")].toArray().contains(userId);
}

QByteArray ServiceState::ownEntry(const Call& request, QJsonObject& entry) const
{
    int entryId = 0;
    if (!readId(param(request.params, QStringLiteral("entry_id")), entryId)) {
        return missing(QStringLiteral("entry_id"));
    }
    entry = row(QStringLiteral("entries"), entryId);
    if (entry.isEmpty()) {
        return errorReply(QStringLiteral("104"), QStringLiteral("No such entry"));
    }
    if (entry[QStringLiteral("user_id")].toInt() != request.userId) {
        return denied();
    }
    return QByteArray();
}

QByteArray ServiceState::ownTask(const Call& request, QJsonObject& task) const
{
    int taskId = 0;
    if (!readId(param(request.params, QStringLiteral("task_id")), taskId)) {
        return missing(QStringLiteral("task_id"));
    }
    task = row(QStringLiteral("tasks"), taskId);
    if (task.isEmpty()) {
        return errorReply(QStringLiteral("104"), QStringLiteral("No such task"));
    }
    const int projectId
        = row(QStringLiteral("task_lists"), task[QStringLiteral("tasklist_id")].toInt())[QStringLiteral("project_id")]
              .toInt();
    if (!ownsProject(request.userId, projectId)) {
        return denied();
    }
    return QByteArray();
}

QByteArray ServiceState::testNull(const Call& /*request*/)
{
    return okReply(nullptr);
}

QByteArray ServiceState::login(const Call& request)
{
    const QString email = param(request.params, QStringLiteral("email"));
    const QString password = param(request.params, QStringLiteral("password"));
    const QJsonArray users = data[QStringLiteral("users")].toArray();
    for (const QJsonValue value : users) {
        QJsonObject user = value.toObject();
        if (user[QStringLiteral("email")].toString() != email
            || user[QStringLiteral("password")].toString() != password) {
            continue;
        }
        QString token = user[QStringLiteral("token")].toString();
        if (token.isEmpty()) {
            // Made-up tokens carry "+", "/" and "=" as real ones can, so a
            // client that does not encode them loses the session.
            token = QStringLiteral("t%1+/%2=").arg(takeId()).arg(user[QStringLiteral("id")].toInt());
        }
        QJsonObject tokens = data[QStringLiteral("tokens")].toObject();
        tokens[token] = user[QStringLiteral("id")].toInt();
        data[QStringLiteral("tokens")] = tokens;
        return okReply([&](QXmlStreamWriter& xml) {
            xml.writeTextElement(QStringLiteral("token"), token);
            writeUser(xml, user);
        });
    }
    return errorReply(QStringLiteral("101"), QStringLiteral("Invalid e-mail or password"));
}

QByteArray ServiceState::checkToken(const Call& request)
{
    const QJsonObject user = row(QStringLiteral("users"), request.userId);
    return okReply([&](QXmlStreamWriter& xml) { writeUser(xml, user); });
}

QByteArray ServiceState::logout(const Call& request)
{
    QJsonObject tokens = data[QStringLiteral("tokens")].toObject();
    tokens.remove(param(request.params, QStringLiteral("auth_token")));
    data[QStringLiteral("tokens")] = tokens;
    return okReply(nullptr);
}

QByteArray ServiceState::findByUser(const Call& request)
{
    int userId = 0;
    if (!readId(param(request.params, QStringLiteral("user_id")), userId)) {
        return missing(QStringLiteral("user_id"));
    }
    if (userId != request.userId) {
        return denied();
    }
    const bool withLists = param(request.params, QStringLiteral("include_task_lists")) == QLatin1String("1");
    const bool withTasks = withLists && param(request.params, QStringLiteral("include_tasks")) == QLatin1String("1");
    const QJsonArray projects = data[QStringLiteral("projects")].toArray();
    const QJsonArray lists = data[QStringLiteral("task_lists")].toArray();
    const QJsonArray tasks = data[QStringLiteral("tasks")].toArray();
    return okReply([&](QXmlStreamWriter& xml) {
        xml.writeStartElement(QStringLiteral("projects"));
        for (const QJsonValue value : projects) {
            const QJsonObject project = value.toObject();
            const int projectId = project[QStringLiteral("id")].toInt();
            if (!ownsProject(userId, projectId)) {
                continue;
            }
            xml.writeStartElement(QStringLiteral("project"));
            xml.writeAttribute(QStringLiteral("id"), QString::number(projectId));
            xml.writeAttribute(QStringLiteral("name"), project[QStringLiteral("name")].toString());
            const QJsonObject client = row(QStringLiteral("clients"), project[QStringLiteral("client_id")].toInt());
            if (!client.isEmpty()) {
                xml.writeStartElement(QStringLiteral("client"));
                xml.writeAttribute(QStringLiteral("id"), QString::number(client[QStringLiteral("id")].toInt()));
                xml.writeAttribute(QStringLiteral("name"), client[QStringLiteral("name")].toString());
                xml.writeEndElement();
            }
            if (withLists) {
                xml.writeStartElement(QStringLiteral("task_lists"));
                for (const QJsonValue listValue : lists) {
                    const QJsonObject list = listValue.toObject();
                    if (list[QStringLiteral("project_id")].toInt() != projectId) {
                        continue;
                    }
                    const int listId = list[QStringLiteral("id")].toInt();
                    xml.writeStartElement(QStringLiteral("task_list"));
                    xml.writeAttribute(QStringLiteral("id"), QString::number(listId));
                    xml.writeAttribute(QStringLiteral("name"), list[QStringLiteral("name")].toString());
                    if (withTasks) {
                        xml.writeStartElement(QStringLiteral("tasks"));
                        for (const QJsonValue taskValue : tasks) {
                            if (taskValue.toObject()[QStringLiteral("tasklist_id")].toInt() == listId) {
                                writeTask(xml, taskValue.toObject());
                            }
                        }
                        xml.writeEndElement();
                    }
                    xml.writeEndElement();
                }
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}

QByteArray ServiceState::addTask(const Call& request)
{
    bool present = false;
    const QString name = param(request.params, QStringLiteral("name"), &present);
    if (!present || name.trimmed().isEmpty()) {
        return missing(QStringLiteral("name"));
    }
    int projectId = 0;
    int listId = 0;
    if (!readId(param(request.params, QStringLiteral("project_id")), projectId)) {
        return missing(QStringLiteral("project_id"));
    }
    if (!readId(param(request.params, QStringLiteral("tasklist_id")), listId)) {
        return missing(QStringLiteral("tasklist_id"));
    }
    if (!ownsProject(request.userId, projectId)) {
        return denied();
    }
    if (row(QStringLiteral("task_lists"), listId)[QStringLiteral("project_id")].toInt() != projectId) {
        return errorReply(QStringLiteral("104"), QStringLiteral("No such task list in this project"));
    }
    const QJsonObject task = object(
        {{QStringLiteral("id"), takeId()}, {QStringLiteral("name"), name}, {QStringLiteral("tasklist_id"), listId},
            {QStringLiteral("description"), param(request.params, QStringLiteral("description"))},
            {QStringLiteral("complete"), false},
            {QStringLiteral("billable"), param(request.params, QStringLiteral("billable")) == QLatin1String("1")}});
    append(QStringLiteral("tasks"), task);
    return okReply([&](QXmlStreamWriter& xml) { writeTask(xml, task); });
}

QByteArray ServiceState::addTaskList(const Call& request)
{
    const QString name = param(request.params, QStringLiteral("name"));
    if (name.trimmed().isEmpty()) {
        return missing(QStringLiteral("name"));
    }
    int projectId = 0;
    if (!readId(param(request.params, QStringLiteral("project_id")), projectId)) {
        return missing(QStringLiteral("project_id"));
    }
    if (!ownsProject(request.userId, projectId)) {
        return denied();
    }
    const int id = takeId();
    append(QStringLiteral("task_lists"),
        object(
            {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("project_id"), projectId}}));
    return okReply([&](QXmlStreamWriter& xml) {
        xml.writeStartElement(QStringLiteral("tasklist"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(id));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeAttribute(QStringLiteral("project_id"), QString::number(projectId));
        xml.writeEndElement();
    });
}

QByteArray ServiceState::updateTask(const Call& request)
{
    QJsonObject task;
    if (QByteArray refusal = ownTask(request, task); !refusal.isEmpty()) {
        return refusal;
    }
    bool present = false;
    const QString complete = param(request.params, QStringLiteral("complete"), &present);
    if (present) {
        task[QStringLiteral("complete")] = complete == QLatin1String("1");
    }
    const QString name = param(request.params, QStringLiteral("name"), &present);
    if (present && !name.trimmed().isEmpty()) {
        task[QStringLiteral("name")] = name;
    }
    const QString description = param(request.params, QStringLiteral("description"), &present);
    if (present) {
        task[QStringLiteral("description")] = description;
    }
    const QString billable = param(request.params, QStringLiteral("billable"), &present);
    if (present) {
        task[QStringLiteral("billable")] = billable == QLatin1String("1");
    }
    setRow(QStringLiteral("tasks"), task);
    return okReply([&](QXmlStreamWriter& xml) { writeTask(xml, task); });
}

QByteArray ServiceState::addBulk(const Call& request)
{
    const QDate date = QDate::fromString(param(request.params, QStringLiteral("date")), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        return missing(QStringLiteral("date"));
    }
    bool ok = false;
    const qint64 duration = param(request.params, QStringLiteral("duration")).toLongLong(&ok);
    if (!ok) {
        return missing(QStringLiteral("duration"));
    }
    QJsonObject task;
    if (QByteArray refusal = ownTask(request, task); !refusal.isEmpty()) {
        return refusal;
    }
    // The service places booked time at the start of its day.
    const QDateTime start(date, QTime(0, 0));
    const QJsonObject entry = object({{QStringLiteral("id"), takeId()}, {QStringLiteral("user_id"), request.userId},
        {QStringLiteral("task_id"), task[QStringLiteral("id")].toInt()},
        {QStringLiteral("date"), date.toString(QStringLiteral("yyyy-MM-dd"))}, {QStringLiteral("duration"), duration},
        {QStringLiteral("start"), start.toString(kDateTimeFormat)},
        {QStringLiteral("end"), start.addSecs(duration).toString(kDateTimeFormat)},
        {QStringLiteral("description"), param(request.params, QStringLiteral("description"))}});
    append(QStringLiteral("entries"), entry);
    return okReply([&](QXmlStreamWriter& xml) {
        xml.writeStartElement(QStringLiteral("entry"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(entry[QStringLiteral("id")].toInt()));
        xml.writeAttribute(QStringLiteral("updated"), QStringLiteral("0"));
        xml.writeEndElement();
    });
}

QByteArray ServiceState::entryInfo(const Call& request)
{
    QJsonObject entry;
    if (QByteArray refusal = ownEntry(request, entry); !refusal.isEmpty()) {
        return refusal;
    }
    return okReply([&](QXmlStreamWriter& xml) { writeEntry(xml, entry); });
}

QByteArray ServiceState::updateEntry(const Call& request)
{
    QJsonObject entry;
    if (QByteArray refusal = ownEntry(request, entry); !refusal.isEmpty()) {
        return refusal;
    }
    const QDateTime start = QDateTime::fromString(param(request.params, QStringLiteral("start")), kDateTimeFormat);
    const QDateTime end = QDateTime::fromString(param(request.params, QStringLiteral("end")), kDateTimeFormat);
    if (!start.isValid()) {
        return missing(QStringLiteral("start"));
    }
    if (!end.isValid()) {
        return missing(QStringLiteral("end"));
    }
    entry[QStringLiteral("start")] = start.toString(kDateTimeFormat);
    entry[QStringLiteral("end")] = end.toString(kDateTimeFormat);
    entry[QStringLiteral("duration")] = start.secsTo(end);
    setRow(QStringLiteral("entries"), entry);
    return okReply([&](QXmlStreamWriter& xml) { writeEntry(xml, entry); });
}

QByteArray ServiceState::deleteEntry(const Call& request)
{
    QJsonObject entry;
    if (QByteArray refusal = ownEntry(request, entry); !refusal.isEmpty()) {
        return refusal;
    }
    removeRow(QStringLiteral("entries"), entry[QStringLiteral("id")].toInt());
    return okReply(nullptr);
}
