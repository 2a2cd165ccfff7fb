#pragma once

#include <QJsonObject>
#include <QString>

#include "KorviService.h"

class QNetworkAccessManager;
class QWidget;

// The Korvi service stand-in for a test, run inside the test's own process:
// ApiRequest waits in a nested event loop, during which the stand-in answers.
//
//     KorviServiceFixture korvi;
//     QVERIFY(korvi.start());              // 127.0.0.1, a free port; the Registry points at it
//     korvi.signIn();                      // ApiKey, AuthToken and isLoggedIn of the demo user, as after sign-in
//     korvi.service().fail("korvi.tasks.add", KorviService::Failure::Http500, 1);
//     ... run the code under test ...
//     QCOMPARE(korvi.lastRequest().value("name"), "A & B");
//     QCOMPARE(korvi.state()["tasks"].toArray().size(), 7);
//
// The starting data is ServiceState::defaultData() unless load() replaces it:
// the demo user (id 5, demo@example.org / "demo+pass", key "K5demo", real name
// "Jürgen Dämo") with projects 42 "Website" and 43 "Mobile app" of client 7
// "ACME Ünited" and 44 "Интранет" of client 8 "Globex"; task lists 100 "Design"
// and 101 "Backend" (project 42), 102 "Releases" (43), 103 "Общее" (44); tasks
// 500 "Mockups" and 501 "Logo — final" (completed) in 100, 502 "API & docs" in
// 101, 503 "Store listing" in 102, 504 "Überblick" in 103. User 6 owns project
// 45, which user 5 never sees. New ids count up from 1000.
class KorviServiceFixture
{
public:
    KorviServiceFixture();
    ~KorviServiceFixture();
    KorviServiceFixture(const KorviServiceFixture&) = delete;
    KorviServiceFixture& operator=(const KorviServiceFixture&) = delete;

    // Listens on 127.0.0.1 and points the Registry at it: RealApiBaseUrl, a
    // UserAgent when none is set, and a network manager when it has none.
    bool start();
    // Adds the encrypted listener (a certificate nobody trusts) and points
    // RealApiBaseUrl at it instead.
    bool startTls();
    QString baseUrl(bool tls = false) const { return korvi.baseUrl(tls); }

    // Opens a session of the user on the service and puts the user's key and
    // token into the Registry ("ApiKey", "AuthToken") and sets "isLoggedIn", as a sign-in does.
    // Returns the token, empty when the user is unknown.
    QString signIn(const QString& email = demoEmail());
    // After signIn(): fetches the demo user's projects as the program does, keeps
    // the document in the Registry ("XmlProjectsList") and builds the window's
    // projects tree from it. False when the call fails.
    bool loadProjects(QWidget* window) const;

    KorviService& service() { return korvi; }
    void load(const QJsonObject& data) { korvi.load(data); }
    QJsonObject state() const { return korvi.dump(); }
    // Every request, or those of one method, in order.
    QList<KorviService::Request> requests(const QString& method = QString()) const;
    // The last request; an empty one when there was none.
    KorviService::Request lastRequest() const;

    static QString demoEmail() { return QStringLiteral("demo@example.org"); }
    static QString demoPassword() { return QStringLiteral("demo+pass"); }
    static QString demoApiKey() { return QStringLiteral("K5demo"); }
    static int demoUserId() { return 5; }

private:
    KorviService korvi;
    QNetworkAccessManager* ownManager = nullptr;
};
