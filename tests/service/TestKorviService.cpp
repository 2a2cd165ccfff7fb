#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "KorviServiceFixture.h"
#include "TestSupport.h"

namespace {
ServiceState::Params params(std::initializer_list<QPair<QString, QString>> list)
{
    return ServiceState::Params(list);
}

QDomElement root(const QByteArray& reply)
{
    QDomDocument document;
    document.setContent(reply);
    return document.documentElement();
}

QString status(const QByteArray& reply)
{
    return root(reply).attribute(QStringLiteral("status"));
}

QString errorCode(const QByteArray& reply)
{
    return root(reply).elementsByTagName(QStringLiteral("error")).at(0).toElement().attribute(QStringLiteral("code"));
}

QString firstAttribute(const QByteArray& reply, const QString& tag, const QString& name)
{
    return root(reply).elementsByTagName(tag).at(0).toElement().attribute(name);
}
} // namespace

// What the stand-in of the Korvi service answers, keeps and records, and the
// program as the README runs it.
class TestKorviService : public QObject
{
    Q_OBJECT

private:
    // A signed-in demo session: key and token for the calls below.
    ServiceState::Params withSession(ServiceState& state, std::initializer_list<QPair<QString, QString>> more)
    {
        const QByteArray login = state.call(QStringLiteral("korvi.auth.login"), "GET",
            params({{QStringLiteral("email"), KorviServiceFixture::demoEmail()},
                {QStringLiteral("password"), KorviServiceFixture::demoPassword()}}));
        const QString token = root(login).elementsByTagName(QStringLiteral("token")).at(0).toElement().text();
        ServiceState::Params result
            = {{QStringLiteral("api_key"), KorviServiceFixture::demoApiKey()}, {QStringLiteral("auth_token"), token}};
        result.append(ServiceState::Params(more));
        return result;
    }

private Q_SLOTS:
    void signInAndSession()
    {
        ServiceState state;
        const QByteArray wrong = state.call(QStringLiteral("korvi.auth.login"), "GET",
            params({{QStringLiteral("email"), KorviServiceFixture::demoEmail()},
                {QStringLiteral("password"), QStringLiteral("demo pass")}}));
        QCOMPARE(status(wrong), QStringLiteral("error"));
        QCOMPARE(errorCode(wrong), QStringLiteral("101"));

        const ServiceState::Params session = withSession(state, {});
        const QString token = session.at(1).second;
        QVERIFY(
            token.contains(QLatin1Char('+')) && token.contains(QLatin1Char('/')) && token.endsWith(QLatin1Char('=')));
        const QByteArray check = state.call(
            QStringLiteral("korvi.auth.checkToken"), "GET", params({{QStringLiteral("auth_token"), token}}));
        QCOMPARE(status(check), QStringLiteral("ok"));
        QCOMPARE(
            firstAttribute(check, QStringLiteral("user"), QStringLiteral("realname")), QStringLiteral("Jürgen Dämo"));

        QCOMPARE(status(state.call(QStringLiteral("korvi.auth.logout"), "GET", session)), QStringLiteral("ok"));
        const QByteArray after = state.call(
            QStringLiteral("korvi.auth.checkToken"), "GET", params({{QStringLiteral("auth_token"), token}}));
        QCOMPARE(errorCode(after), QStringLiteral("103"));
    }

    void projectsOfTheUserOnly()
    {
        ServiceState state;
        const QByteArray reply = state.call(QStringLiteral("korvi.projects.findByUser"), "GET",
            withSession(state,
                {{QStringLiteral("user_id"), QStringLiteral("5")},
                    {QStringLiteral("include_task_lists"), QStringLiteral("1")},
                    {QStringLiteral("include_tasks"), QStringLiteral("1")}}));
        QCOMPARE(status(reply), QStringLiteral("ok"));
        const QDomNodeList projects = root(reply).elementsByTagName(QStringLiteral("project"));
        QStringList names;
        for (int i = 0; i < projects.size(); ++i) {
            names.append(projects.at(i).toElement().attribute(QStringLiteral("name")));
        }
        QCOMPARE(
            names, QStringList({QStringLiteral("Website"), QStringLiteral("Mobile app"), QStringLiteral("Интранет")}));
        QCOMPARE(root(reply).elementsByTagName(QStringLiteral("task")).size(), 5);

        const QByteArray other = state.call(QStringLiteral("korvi.projects.findByUser"), "GET",
            withSession(state, {{QStringLiteral("user_id"), QStringLiteral("6")}}));
        QCOMPARE(errorCode(other), QStringLiteral("105"));
    }

    void changesAreKept()
    {
        ServiceState state;
        const QByteArray list = state.call(QStringLiteral("korvi.tasklists.add"), "POST",
            withSession(state,
                {{QStringLiteral("name"), QStringLiteral("A & B")},
                    {QStringLiteral("project_id"), QStringLiteral("42")}}));
        const QString listId = firstAttribute(list, QStringLiteral("tasklist"), QStringLiteral("id"));
        QCOMPARE(listId, QStringLiteral("1001"));
        const QByteArray task = state.call(QStringLiteral("korvi.tasks.add"), "POST",
            withSession(state,
                {{QStringLiteral("name"), QStringLiteral("Überall")},
                    {QStringLiteral("project_id"), QStringLiteral("42")}, {QStringLiteral("tasklist_id"), listId},
                    {QStringLiteral("description"), QString()}, {QStringLiteral("billable"), QStringLiteral("1")}}));
        const QString taskId = firstAttribute(task, QStringLiteral("task"), QStringLiteral("id"));
        QVERIFY(!taskId.isEmpty());
        QCOMPARE(status(state.call(QStringLiteral("korvi.tasks.update"), "POST",
                     withSession(state,
                         {{QStringLiteral("task_id"), taskId}, {QStringLiteral("complete"), QStringLiteral("1")}}))),
            QStringLiteral("ok"));

        const QByteArray entry = state.call(QStringLiteral("korvi.entries.addBulk"), "POST",
            withSession(state,
                {{QStringLiteral("date"), QStringLiteral("2024-03-05")},
                    {QStringLiteral("duration"), QStringLiteral("5400")}, {QStringLiteral("task_id"), taskId},
                    {QStringLiteral("description"), QStringLiteral("notes")}}));
        const QString entryId = firstAttribute(entry, QStringLiteral("entry"), QStringLiteral("id"));
        const QByteArray info = state.call(QStringLiteral("korvi.entries.getInfo"), "GET",
            withSession(state, {{QStringLiteral("entry_id"), entryId}}));
        QCOMPARE(root(info).elementsByTagName(QStringLiteral("end")).at(0).toElement().text(),
            QStringLiteral("2024-03-05 01:30:00"));
        QCOMPARE(status(state.call(QStringLiteral("korvi.entries.update"), "POST",
                     withSession(state,
                         {{QStringLiteral("entry_id"), entryId},
                             {QStringLiteral("start"), QStringLiteral("2024-03-05 00:00:00")},
                             {QStringLiteral("end"), QStringLiteral("2024-03-05 00:30:00")}}))),
            QStringLiteral("ok"));

        const QJsonObject dump = state.dump();
        QCOMPARE(
            dump[QStringLiteral("entries")].toArray().first().toObject()[QStringLiteral("duration")].toInt(), 1800);
        bool completed = false;
        for (const QJsonValue value : dump[QStringLiteral("tasks")].toArray()) {
            if (QString::number(value.toObject()[QStringLiteral("id")].toInt()) == taskId) {
                completed = value.toObject()[QStringLiteral("complete")].toBool();
            }
        }
        QVERIFY(completed);

        QCOMPARE(status(state.call(QStringLiteral("korvi.entries.delete"), "POST",
                     withSession(state, {{QStringLiteral("entry_id"), entryId}}))),
            QStringLiteral("ok"));
        QVERIFY(state.dump()[QStringLiteral("entries")].toArray().isEmpty());

        // Starting again from the dump gives the same state.
        ServiceState again;
        again.load(state.dump());
        QCOMPARE(again.dump(), state.dump());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong verb") << QStringLiteral("korvi.entries.delete") << QByteArray("GET") << true << "106";
        QTest::newRow("no session") << QStringLiteral("korvi.entries.getInfo") << QByteArray("GET") << false << "103";
        QTest::newRow("missing id") << QStringLiteral("korvi.entries.getInfo") << QByteArray("GET") << true << "100";
        QTest::newRow("unknown method") << QStringLiteral("korvi.nothing") << QByteArray("GET") << true << "107";
    }

    void refusals()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, verb);
        QFETCH(bool, signedIn);
        ServiceState state;
        const QByteArray reply = state.call(method, verb, signedIn ? withSession(state, {}) : ServiceState::Params());
        QCOMPARE(status(reply), QStringLiteral("error"));
        QTEST(errorCode(reply), "code");
    }

    void failuresCountDown()
    {
        KorviServiceFixture korvi;
        QVERIFY(korvi.start());
        korvi.service().fail(QStringLiteral("korvi.test.null"), KorviService::Failure::Http500, 1);
        QNetworkAccessManager manager;
        QList<int> statuses;
        for (int i = 0; i < 2; ++i) {
            QNetworkReply* reply
                = manager.get(QNetworkRequest(QUrl(korvi.baseUrl() + QStringLiteral("korvi.test.null"))));
            QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
            statuses.append(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
            delete reply;
        }
        QCOMPARE(statuses, QList<int>({500, 200}));
        QCOMPARE(korvi.requests(QStringLiteral("korvi.test.null")).size(), 2);
    }

    // A delayed method takes effect at once and answers late, as a slow service does.
    void delayHoldsTheReplyNotTheChange()
    {
        KorviServiceFixture korvi;
        QVERIFY(korvi.start());
        korvi.service().delay(QStringLiteral("korvi.auth.login"), 300);
        QNetworkAccessManager manager;
        QUrl url(korvi.baseUrl() + QStringLiteral("korvi.auth.login"));
        url.setQuery(QStringLiteral("email=demo%40example.org&password=demo%2Bpass"));
        QNetworkReply* reply = manager.get(QNetworkRequest(url));
        int sessionsOnArrival = -1;
        bool finishedOnArrival = true;
        connect(&korvi.service(), &KorviService::requestHandled, reply, [&] {
            sessionsOnArrival = int(korvi.state()[QStringLiteral("tokens")].toObject().size());
            finishedOnArrival = reply->isFinished();
        });
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        QCOMPARE(sessionsOnArrival, 1);
        QVERIFY(!finishedOnArrival);
        QCOMPARE(status(reply->readAll()), QStringLiteral("ok"));
        delete reply;
    }

    void badDelayRuleIsRefused()
    {
        QProcess program;
        program.start(TestSupport::toolBinary(QStringLiteral("korvi-service")),
            {QStringLiteral("--delay"), QStringLiteral("korvi.auth.login")});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 2);
    }

    // An error reply of any code, for a client that must not rely on the stand-in's own.
    void failRuleNamesTheErrorCode_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("a code") << "korvi.test.null=api-error/777" << QStringList({"777", "777"});
        QTest::newRow("no code") << "korvi.test.null=api-error" << QStringList({"999", "999"});
        QTest::newRow("a code, once") << "korvi.test.null=api-error/E-12:1" << QStringList({"E-12", ""});
    }
    void failRuleNamesTheErrorCode()
    {
        QFETCH(QString, rule);
        QFETCH(QStringList, codes);
        QProcess program;
        program.start(TestSupport::toolBinary(QStringLiteral("korvi-service")),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fail"), rule});
        QVERIFY(program.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return program.canReadLine(); }, 10000));
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        const QString base = line.mid(line.indexOf(QLatin1String("http://")));
        QNetworkAccessManager manager;
        QStringList seen;
        for (int i = 0; i < codes.size(); ++i) {
            QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(base + QStringLiteral("korvi.test.null"))));
            QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
            QDomDocument document;
            QVERIFY(document.setContent(reply->readAll()));
            seen << document.documentElement()
                        .firstChildElement(QStringLiteral("error"))
                        .attribute(QStringLiteral("code"));
            delete reply;
        }
        QCOMPARE(seen, codes);
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
    }

    void badFailRuleIsRefused_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::newRow("code of another mode") << "korvi.test.null=http500/7";
        QTest::newRow("empty code") << "korvi.test.null=api-error/";
        QTest::newRow("two codes") << "korvi.test.null=api-error/7/8";
    }
    void badFailRuleIsRefused()
    {
        QFETCH(QString, rule);
        QProcess program;
        program.start(TestSupport::toolBinary(QStringLiteral("korvi-service")), {QStringLiteral("--fail"), rule});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 2);
    }

    void programRunsAsTheReadmeSays()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QJsonObject data = ServiceState::defaultData();
        QJsonArray users = data[QStringLiteral("users")].toArray();
        QJsonObject user = users.first().toObject();
        user[QStringLiteral("password")] = QStringLiteral("from the file");
        users[0] = user;
        data[QStringLiteral("users")] = users;
        QFile file(dir.filePath(QStringLiteral("start.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(data).toJson());
        file.close();
        const QString dump = dir.filePath(QStringLiteral("state.json"));

        QProcess program;
        program.start(TestSupport::toolBinary(QStringLiteral("korvi-service")),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), file.fileName(),
                QStringLiteral("--dump"), dump, QStringLiteral("--fail"), QStringLiteral("korvi.tasks.add=http500:1"),
                QStringLiteral("--delay"), QStringLiteral("korvi.auth.login=200")});
        QVERIFY(program.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return program.canReadLine(); }, 10000));
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^korvi-service listening on (http://127\\.0\\.0\\.1:\\d+/service/)$"))
                  .match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));

        QNetworkAccessManager manager;
        QUrl url(match.captured(1) + QStringLiteral("korvi.auth.login"));
        url.setQuery(QStringLiteral("email=demo%40example.org&password=from%20the%20file"));
        QNetworkReply* reply = manager.get(QNetworkRequest(url));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        QCOMPARE(status(reply->readAll()), QStringLiteral("ok"));
        delete reply;

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        const QString output = QString::fromUtf8(program.readAll());
        QVERIFY(output.contains(QStringLiteral("GET korvi.auth.login")));
        // The printed lines never hold the parameters.
        QVERIFY(!output.contains(QStringLiteral("from")));
        QFile state(dump);
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(state.readAll()).object();
        QCOMPARE(saved[QStringLiteral("tokens")].toObject().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestKorviService)
#include "TestKorviService.moc"
