#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// What the stand-in of the Korvi service knows and how it answers each web
// method. The state is one JSON object of flat tables, the same form that a
// starting-data file holds and that dump() gives back:
//
//   users       [{id, email, password, username, realname, api_key, token?}]
//               token: the session token sign-in hands out (made up when absent)
//   clients     [{id, name}]
//   projects    [{id, name, client_id, user_ids: [..]}]
//   task_lists  [{id, name, project_id}]
//   tasks       [{id, name, tasklist_id, description, complete, billable}]
//   entries     [{id, user_id, task_id, date, duration, start, end, description}]
//               start and end as "yyyy-MM-dd hh:mm:ss"
//   tokens      {token: user id} of the open sessions
//   next_id     the next id handed out for a new task, list or entry
//
// Replies are UTF-8 XML under a root <rsp status="ok|error">; an error carries
// <error code message>. Error codes: 100 missing or bad parameter, 101 wrong
// e-mail or password, 102 unknown API key, 103 unknown session token,
// 104 no such object, 105 not the user's object, 106 wrong HTTP verb,
// 107 unknown method.
class ServiceState
{
public:
    using Params = QList<QPair<QString, QString>>;

    ServiceState();

    // A small account: one user with projects of two clients, one client shared
    // by two projects, a completed task and names outside ASCII; a second user
    // owns a project the first must not see.
    static QJsonObject defaultData();

    void load(const QJsonObject& value);
    QJsonObject dump() const { return data; }

    // The twelve methods; verb is "GET" or "POST". Returns the reply body.
    QByteArray call(const QString& method, const QByteArray& verb, const Params& params);

    static bool knownMethod(const QString& method);
    static QByteArray errorReply(const QString& code, const QString& message);

private:
    // Whom a method answers: anyone, a session, or a session with its user's API key.
    enum class Signing
    {
        None,
        Session,
        SessionAndKey,
    };
    // One call as its handler reads it: the parameters and the user of its session.
    struct Call
    {
        const Params& params;
        int userId = 0;
    };
    // One method of the service: its name, the verb it takes, whom it answers and what answers it.
    struct Method
    {
        QString name;
        const char* verb;
        Signing signing;
        QByteArray (ServiceState::*handler)(const Call& request);
    };
    static const QList<Method>& methods();
    static const Method* findMethod(const QString& method);

    struct Session
    {
        int userId = 0;
        QByteArray error;
    };

    Session session(const Params& params, bool needApiKey = true) const;
    int indexOf(const QString& table, int id) const;
    QJsonObject row(const QString& table, int id) const;
    void setRow(const QString& table, const QJsonObject& value);
    void removeRow(const QString& table, int id);
    void append(const QString& table, const QJsonObject& value);
    int takeId();
    bool ownsProject(int userId, int projectId) const;
    // The entry "entry_id" names when it is the caller's; otherwise the refusal to answer with.
    QByteArray ownEntry(const Call& request, QJsonObject& entry) const;
    // The task "task_id" names when its project is the caller's; otherwise the refusal.
    QByteArray ownTask(const Call& request, QJsonObject& task) const;

    QByteArray testNull(const Call& request);
    QByteArray login(const Call& request);
    QByteArray checkToken(const Call& request);
    QByteArray logout(const Call& request);
    QByteArray findByUser(const Call& request);
    QByteArray addTask(const Call& request);
    QByteArray addTaskList(const Call& request);
    QByteArray updateTask(const Call& request);
    QByteArray addBulk(const Call& request);
    QByteArray entryInfo(const Call& request);
    QByteArray updateEntry(const Call& request);
    QByteArray deleteEntry(const Call& request);

    QJsonObject data;
};
