#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>

#include <ctime>
#include <memory>

#include "BoxRecorder.h"
#include "EntriesDatabase.h"
#include "KorviServiceFixture.h"
#include "MessageCapture.h"
#include "SqlRows.h"
#include "core/Registry.h"
#include "service/ApiRequest.h"
#include "service/EntryLinker.h"
#include "service/ServiceChange.h"

using TestSupport::sqlRows;

Q_DECLARE_METATYPE(KorviService::Failure)

namespace {
QVariantMap toMap(const QMap<QString, QString>& map)
{
    QVariantMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}
} // namespace

// Booking entries at the stand-in service and taking them back, with the
// database and the service read back after each step.
class TestEntryLinker : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EntriesDatabase> db;
    std::unique_ptr<KorviServiceFixture> korvi;
    std::unique_ptr<BoxRecorder> boxes;
    QString token;
    int app = 0;

    QList<QVariantMap> rows() const { return sqlRows(db->file(), QStringLiteral("SELECT * FROM entries ORDER BY id")); }
    QVariantMap row(int id) const
    {
        return sqlRows(db->file(),
            QStringLiteral("SELECT *, typeof(ext_entry_id) AS entry_type FROM entries "
                           "WHERE id = %1")
                .arg(id))
            .value(0);
    }
    QJsonArray serviceEntries() const { return korvi->state()[QStringLiteral("entries")].toArray(); }
    QJsonObject serviceEntry(qint64 id) const
    {
        for (const QJsonValue value : serviceEntries()) {
            if (value.toObject()[QStringLiteral("id")].toInt() == id)
                return value.toObject();
        }
        return {};
    }
    int count(const QString& method) const { return int(korvi->requests(method).size()); }
    QByteArray credentials() const { return "api_key=K5demo&auth_token=" + ApiRequest::percentEncoded(token); }
    // Three unlinked entries (ids 1 to 3, 155 s) and one linked to another service entry (id 4).
    void addDay()
    {
        app = db->addApp(QStringLiteral("/usr/bin/editor"), QStringLiteral("Editor"));
        QCOMPARE(db->addEntry(app, "Report", "2026-03-09 09:00:00", "2026-03-09 09:01:00"), 1);
        QCOMPARE(db->addEntry(app, "Report", "2026-03-09 09:05:00", "2026-03-09 09:06:30"), 2);
        QCOMPARE(db->addEntry(app, "Mail", "2026-03-09 10:00:00", "2026-03-09 10:00:05"), 3);
        QCOMPARE(db->addEntry(app, "Mail", "2026-03-09 11:00:00", "2026-03-09 11:00:07", 9), 4);
    }
    qint64 book(const QStringList& ids, const QString& task = QStringLiteral("500"))
    {
        const EntryLinker::Booking booking = EntryLinker::link(ids, task, QString());
        return booking.linked() ? booking.remoteId : 0;
    }
    void expectUnchanged(const QList<QVariantMap>& before, int serviceCount)
    {
        QCOMPARE(rows(), before);
        QCOMPARE(serviceEntries().size(), serviceCount);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A day with a change to summer time, for the sums of booking and unlinking.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        qRegisterMetaType<KorviService::Failure>();
    }

    void init()
    {
        db = std::make_unique<EntriesDatabase>();
        QVERIFY(db->isValid());
        korvi = std::make_unique<KorviServiceFixture>();
        QVERIFY(korvi->start());
        token = korvi->signIn();
        QVERIFY(!token.isEmpty());
        boxes = std::make_unique<BoxRecorder>();
        QMap<QString, QVariant>& values = Registry::instance()->values;
        values[QStringLiteral("mapTaskNames")] = QVariantMap({{"500", "Mockups"}, {"502", "API & docs"}});
        values[QStringLiteral("mapTaskParentProjects")] = QVariantMap({{"500", "42"}, {"502", "42"}});
        values[QStringLiteral("mapTaskParentTasklists")] = QVariantMap({{"500", "100"}, {"502", "101"}});
        values[QStringLiteral("mapProjectNames")] = QVariantMap({{"42", "Website \"new\""}});
        values[QStringLiteral("mapTasklistNames")] = QVariantMap({{"100", "Design's"}, {"101", "Backend"}});
        addDay();
    }

    void cleanup()
    {
        boxes.reset();
        korvi.reset();
        db.reset();
    }

    void bookingSendsOneEntryAndLinksTheRows()
    {
        const EntryLinker::Booking booking
            = EntryLinker::link({"1", "2", "3"}, QStringLiteral("500"), QStringLiteral("a & b+=\u00e9"));
        QVERIFY(booking.linked());
        QVERIFY(booking.outcome.text.isEmpty());
        QCOMPARE(count("korvi.entries.addBulk"), 1);
        const KorviService::Request request = korvi->requests("korvi.entries.addBulk").first();
        QCOMPARE(request.rawBody,
            credentials() + "&date=2026-03-09&duration=155&task_id=500&description=a%20%26%20b%2B%3D%C3%A9");
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QJsonObject remote = serviceEntry(booking.remoteId);
        QCOMPARE(remote[QStringLiteral("duration")].toInt(), 155);
        QCOMPARE(remote[QStringLiteral("task_id")].toInt(), 500);
        QCOMPARE(remote[QStringLiteral("description")].toString(), QStringLiteral("a & b+=\u00e9"));
        for (int id : {1, 2, 3}) {
            const QVariantMap linked = row(id);
            QCOMPARE(linked.value("ext_entry_id").toLongLong(), booking.remoteId);
            QCOMPARE(linked.value("entry_type").toString(), QStringLiteral("integer"));
            QCOMPARE(linked.value("ext_task_id").toInt(), 500);
            QCOMPARE(linked.value("ext_project_id").toInt(), 42);
            QCOMPARE(linked.value("ext_tasklist_id").toInt(), 100);
            QCOMPARE(linked.value("ext_task_name").toString(), QStringLiteral("Mockups"));
            QCOMPARE(linked.value("ext_project_name").toString(), QStringLiteral("Website \"new\""));
            QCOMPARE(linked.value("ext_tasklist_name").toString(), QStringLiteral("Design's"));
        }
        QCOMPARE(row(4).value("ext_entry_id").toInt(), 1009);
        // One group per application and title, as the linked list takes them.
        QCOMPARE(booking.groups.size(), 2);
        QCOMPARE(booking.groups.at(0).size(), 1);
        QCOMPARE(booking.groups.at(0).first().value("title"), QStringLiteral("Mail"));
        QCOMPARE(booking.groups.at(1).size(), 2);
        QCOMPARE(toMap(booking.groups.at(1).first()),
            QVariantMap({{"id", "1"}, {"title", "Report"}, {"application_id", QString::number(app)},
                {"start_time", "2026-03-09 09:00:00"}, {"end_time", "2026-03-09 09:01:00"},
                {"app_path", "/usr/bin/editor"}, {"app_name", "Editor"}}));
        QVERIFY(boxes->boxes().isEmpty());
    }

    void onlyUnlinkedRowsAreBooked()
    {
        const qint64 remote = book({"4", "3"});
        QVERIFY(remote > 0);
        QCOMPARE(serviceEntry(remote)[QStringLiteral("duration")].toInt(), 5);
        QCOMPARE(row(3).value("ext_entry_id").toLongLong(), remote);
        QCOMPARE(row(4).value("ext_entry_id").toInt(), 1009);
        QCOMPARE(row(4).value("ext_task_id").toInt(), 9);
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("title");
        QTest::newRow("id not a number") << QStringList({"1", "2) OR (1=1"}) << "500"
                                         << "Error";
        QTest::newRow("task not known") << QStringList({"1"}) << "999"
                                        << "Error";
        QTest::newRow("task not a number") << QStringList({"1"}) << "500&duration=9"
                                           << "Error";
        QTest::newRow("no task") << QStringList({"1"}) << ""
                                 << "Error";
        QTest::newRow("no such rows") << QStringList({"77", "78"}) << "500"
                                      << "Error";
        QTest::newRow("linked already") << QStringList({"4"}) << "500"
                                        << "Error";
    }
    void refusedBeforeSending()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, task);
        QFETCH(QString, title);
        const QList<QVariantMap> before = rows();
        const EntryLinker::Booking booking = EntryLinker::link(ids, task, QString());
        QVERIFY(!booking.linked());
        QCOMPARE(booking.outcome.title, title);
        QVERIFY(!booking.outcome.text.isEmpty());
        QCOMPARE(count("korvi.entries.addBulk"), 0);
        expectUnchanged(before, 0);
    }

    // While the program ends no booking or unlink starts at the service.
    void nothingStartsWhileEnding_data()
    {
        QTest::addColumn<bool>("booking");
        QTest::newRow("booking") << true;
        QTest::newRow("unlink") << false;
    }
    void nothingStartsWhileEnding()
    {
        QFETCH(bool, booking);
        const qint64 remote = book({"1", "2"});
        QVERIFY(remote > 0);
        korvi->service().clearRequests();
        const QList<QVariantMap> before = rows();
        QObject window;
        ServiceChange::beginEnding(&window);
        if (booking) {
            const EntryLinker::Booking refused = EntryLinker::link({"3"}, QStringLiteral("500"), QString());
            QVERIFY(!refused.linked());
            QCOMPARE(refused.outcome.text, QStringLiteral("Waiting for Korvi to answer before exiting..."));
        } else {
            QVERIFY(EntryLinker::unlink({"1", "2"}).unlinked.isEmpty());
        }
        QCOMPARE(korvi->requests().size(), 0);
        expectUnchanged(before, 1);
    }

    void nothingToBook()
    {
        const EntryLinker::Booking booking = EntryLinker::link({}, QStringLiteral("500"), QString());
        QVERIFY(!booking.linked());
        QVERIFY(booking.outcome.text.isEmpty());
        QCOMPARE(korvi->requests().size(), 0);
    }

    void serviceFailureBooksNothing_data()
    {
        QTest::addColumn<KorviService::Failure>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        using F = KorviService::Failure;
        QTest::newRow("api error") << F::ApiError << QByteArray() << "Korvi API Error";
        QTest::newRow("http 500") << F::Http500 << QByteArray() << "Network error";
        QTest::newRow("http 404") << F::Http404 << QByteArray() << "Network error";
        QTest::newRow("redirect") << F::Redirect << QByteArray() << "Error";
        QTest::newRow("connection closed") << F::CloseConnection << QByteArray() << "Network error";
        QTest::newRow("no reply") << F::NoReply << QByteArray() << "Network Error";
        QTest::newRow("not xml") << F::Garbage << QByteArray() << "Error";
        QTest::newRow("cut short") << F::TruncatedXml << QByteArray() << "Error";
        QTest::newRow("answer too large") << F::Huge << QByteArray() << "Network error";
        QTest::newRow("nested too deep") << F::DeepNesting << QByteArray() << "Error";
        QTest::newRow("status in capitals")
            << F::Canned << QByteArray("<rsp status=\"OK\"><entry id=\"7\"/></rsp>") << "Error";
        QTest::newRow("ok without entry") << F::Canned << QByteArray("<rsp status=\"ok\"/>") << "Error";
        QTest::newRow("ok with a bad id")
            << F::Canned << QByteArray("<rsp status=\"ok\"><entry id=\"7x\"/></rsp>") << "Error";
        QTest::newRow("ok with id 0") << F::Canned << QByteArray("<rsp status=\"ok\"><entry id=\"0\"/></rsp>")
                                      << "Error";
    }
    void serviceFailureBooksNothing()
    {
        QFETCH(KorviService::Failure, mode);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        if (mode == KorviService::Failure::Canned)
            korvi->service().failWithBody(QStringLiteral("korvi.entries.addBulk"), body);
        else
            korvi->service().fail(QStringLiteral("korvi.entries.addBulk"), mode);
        const QList<QVariantMap> before = rows();
        const EntryLinker::Booking booking = EntryLinker::link({"1", "2"}, QStringLiteral("500"), QString());
        QVERIFY(!booking.linked());
        expectUnchanged(before, 0);
        // The user learns why: from the request's own box, or from the failure to show.
        QTRY_VERIFY(!boxes->boxes().isEmpty() || !booking.outcome.text.isEmpty());
        QCOMPARE(boxes->boxes().isEmpty() ? booking.outcome.title : boxes->boxes().first().title, title);
    }

    // The service may have booked when its answer does not come in time: the
    // user is told so plainly, the log names the booking, and nothing is sent again.
    void timeOutSaysTheBookingMayHaveReachedKorvi()
    {
        ApiRequest::setDefaultTimeout(300);
        korvi->service().delay(QStringLiteral("korvi.entries.addBulk"), 3000);
        const QList<QVariantMap> before = rows();
        MessageCapture log;
        const EntryLinker::Booking booking = EntryLinker::link({"1", "2"}, QStringLiteral("500"), QString());
        ApiRequest::setDefaultTimeout(20000);
        QVERIFY(!booking.linked());
        QVERIFY(booking.outcome.text.isEmpty());
        QTRY_COMPARE(boxes->titles(), QStringList({"Network Error"}));
        const QString text = boxes->boxes().first().text;
        QVERIFY2(text.contains(QStringLiteral("may have reached Korvi")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("check there before booking this time again")), qPrintable(text));
        QCOMPARE(count(QStringLiteral("korvi.entries.addBulk")), 1);
        QCOMPARE(rows(), before);
        // The service booked it all the same; that is why the box says so.
        QCOMPARE(serviceEntries().size(), 1);
        bool named = false;
        for (const QString& line : log.messages())
            named = named
                || (line.contains(QStringLiteral("150")) && line.contains(QStringLiteral("\"500\""))
                    && line.contains(QStringLiteral("time-out")));
        QVERIFY2(named, qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    // An answer that never came, or came unreadable, leaves it open whether the service booked:
    // the rows stay unlinked but marked, and the user is told in words that hedge. An answer
    // that was read leaves no mark.
    void lostAnswerMarksTheRows_data()
    {
        QTest::addColumn<KorviService::Failure>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("lost");
        using F = KorviService::Failure;
        QTest::newRow("time-out") << F::None << QByteArray() << true;
        QTest::newRow("not xml") << F::Garbage << QByteArray() << true;
        QTest::newRow("cut short") << F::TruncatedXml << QByteArray() << true;
        QTest::newRow("answer too large") << F::Huge << QByteArray() << true;
        QTest::newRow("nested too deep") << F::DeepNesting << QByteArray() << true;
        QTest::newRow("connection closed") << F::CloseConnection << QByteArray() << true;
        QTest::newRow("booked, then the connection closed") << F::CloseAfterActing << QByteArray() << true;
        QTest::newRow("cut off in its body")
            << F::Canned << QByteArray("<rsp status=\"ok\"><entry id=\"1000\"") << true;
        QTest::newRow("api error") << F::ApiError << QByteArray() << false;
        QTest::newRow("http 500") << F::Http500 << QByteArray() << false;
        QTest::newRow("redirect") << F::Redirect << QByteArray() << false;
        QTest::newRow("status in capitals")
            << F::Canned << QByteArray("<rsp status=\"OK\"><entry id=\"7\"/></rsp>") << false;
    }
    void lostAnswerMarksTheRows()
    {
        QFETCH(KorviService::Failure, mode);
        QFETCH(QByteArray, body);
        QFETCH(bool, lost);
        const QString method = QStringLiteral("korvi.entries.addBulk");
        if (QByteArray(QTest::currentDataTag()) == "time-out") {
            ApiRequest::setDefaultTimeout(300);
            korvi->service().delay(method, 3000);
        } else if (mode == KorviService::Failure::Canned) {
            korvi->service().failWithBody(method, body);
        } else {
            korvi->service().fail(method, mode);
        }
        const QList<QVariantMap> before = rows();
        const EntryLinker::Booking booking = EntryLinker::link({"1", "2"}, QStringLiteral("500"), QString());
        ApiRequest::setDefaultTimeout(20000);
        QVERIFY(!booking.linked());
        QCOMPARE(rows(), before);
        // Sent once: the service may have booked it.
        QCOMPARE(count(method), 1);
        QVERIFY(serviceEntries().size() <= 1);
        QCOMPARE(booking.unconfirmed, lost);
        const QList<QVariantMap> marks = sqlRows(
            db->file(), QStringLiteral("SELECT entry_id, task_id, task_name, told FROM unconfirmed_bookings"));
        if (!lost) {
            QVERIFY(marks.isEmpty());
            return;
        }
        QCOMPARE(booking.marked, QList<qint64>({1, 2}));
        QCOMPARE(marks.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(marks.at(i).value("entry_id").toInt(), i + 1);
            QCOMPARE(marks.at(i).value("task_id").toInt(), 500);
            QCOMPARE(marks.at(i).value("task_name").toString(), QStringLiteral("Mockups"));
            QCOMPARE(marks.at(i).value("told").toInt(), 0);
        }
        // Said once, by the request's box or by the failure the caller shows.
        QTRY_VERIFY(boxes->boxes().size() + (booking.outcome.text.isEmpty() ? 0 : 1) == 1);
        const QString text = boxes->boxes().isEmpty() ? booking.outcome.text : boxes->boxes().first().text;
        QVERIFY2(text.contains(QStringLiteral("may have reached Korvi")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("check there before booking this time again")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Nothing was booked")), qPrintable(text));
    }

    // Marked rows are left out of a booking unless the user chose to book them again; that
    // booking clears their marks, and a second lost answer keeps them.
    void markedRowsAreBookedOnlyWhenAskedFor()
    {
        QVERIFY(db->exec(QStringLiteral("INSERT INTO unconfirmed_bookings (entry_id, task_id, task_name, sent_at) "
                                        "VALUES (1, 500, 'Mockups', '2026-03-09 12:00:00'), (2, 500, 'Mockups', "
                                        "'2026-03-09 12:00:00')")));
        const qint64 third = book({"1", "2", "3"});
        QVERIFY(third > 0);
        QCOMPARE(serviceEntry(third)[QStringLiteral("duration")].toInt(), 5);
        QVERIFY(row(1).value("ext_entry_id").isNull());

        const EntryLinker::Booking refused = EntryLinker::link({"1", "2"}, QStringLiteral("500"), QString());
        QVERIFY(!refused.linked());
        QVERIFY(refused.outcome.text.contains(QStringLiteral("may be at Korvi already")));
        QCOMPARE(count("korvi.entries.addBulk"), 1);

        korvi->service().fail(QStringLiteral("korvi.entries.addBulk"), KorviService::Failure::Garbage, 1);
        const EntryLinker::Booking lostAgain = EntryLinker::link({"1"}, QStringLiteral("502"), QString(), true);
        QVERIFY(lostAgain.unconfirmed);
        QCOMPARE(sqlRows(db->file(), QStringLiteral("SELECT task_name FROM unconfirmed_bookings WHERE entry_id = 1"))
                     .value(0)
                     .value("task_name")
                     .toString(),
            QStringLiteral("API & docs"));

        const EntryLinker::Booking rebooked = EntryLinker::link({"1", "2"}, QStringLiteral("500"), QString(), true);
        QVERIFY(rebooked.linked());
        QCOMPARE(serviceEntry(rebooked.remoteId)[QStringLiteral("duration")].toInt(), 150);
        QCOMPARE(row(2).value("ext_entry_id").toLongLong(), rebooked.remoteId);
        QVERIFY(sqlRows(db->file(), QStringLiteral("SELECT * FROM unconfirmed_bookings")).isEmpty());
    }

    // A booking whose marks cannot be cleared is not kept: the link and the marks go together.
    void markThatCannotBeClearedWithdrawsTheBooking()
    {
        QVERIFY(db->exec(QStringLiteral("INSERT INTO unconfirmed_bookings (entry_id, task_id, task_name, sent_at) "
                                        "VALUES (1, 500, 'Mockups', '2026-03-09 12:00:00')")));
        QVERIFY(db->exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON unconfirmed_bookings BEGIN "
                                        "SELECT RAISE(ABORT, 'marks stay'); END")));
        const QList<QVariantMap> before = rows();
        const EntryLinker::Booking booking = EntryLinker::link({"1"}, QStringLiteral("500"), QString(), true);
        QVERIFY(!booking.linked());
        QVERIFY(booking.outcome.text.contains(QStringLiteral("marks stay")));
        QVERIFY(booking.outcome.text.contains(QStringLiteral("withdrawn")));
        expectUnchanged(before, 0);
    }

    void databaseFailureWithdrawsTheBooking()
    {
        QVERIFY(db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF ext_entry_id ON entries BEGIN "
                                        "SELECT RAISE(ABORT, 'disk says no'); END")));
        const QList<QVariantMap> before = rows();
        const EntryLinker::Booking booking = EntryLinker::link({"1", "2"}, QStringLiteral("500"), QString());
        QVERIFY(!booking.linked());
        QCOMPARE(booking.outcome.title, QStringLiteral("Database error"));
        QVERIFY(booking.outcome.text.contains(QStringLiteral("disk says no")));
        QVERIFY(booking.outcome.text.contains(QStringLiteral("withdrawn")));
        QCOMPARE(count("korvi.entries.delete"), 1);
        expectUnchanged(before, 0);
    }

    void databaseFailureSaysWhatSqliteSaid_data()
    {
        QTest::addColumn<bool>("unlinking");
        QTest::newRow("booking") << false;
        QTest::newRow("unlinking") << true;
    }

    // SQLite's words open the text, as in the window's and the trees' database boxes, with none of the driver's.
    void databaseFailureSaysWhatSqliteSaid()
    {
        QFETCH(bool, unlinking);
        if (unlinking)
            QVERIFY(book({"1"}) > 0);
        QVERIFY(db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF ext_entry_id ON entries BEGIN "
                                        "SELECT RAISE(ABORT, 'disk says no'); END")));
        const CallOutcome outcome = unlinking ? EntryLinker::unlink({"1"}).failures.value(0)
                                              : EntryLinker::link({"1"}, QStringLiteral("500"), QString()).outcome;
        QCOMPARE(outcome.title, QStringLiteral("Database error"));
        QVERIFY2(outcome.text.startsWith(QStringLiteral("disk says no\n\n")), qPrintable(outcome.text));
    }

    void databaseFailureWhenTheWithdrawalFailsToo()
    {
        QVERIFY(db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF ext_entry_id ON entries BEGIN "
                                        "SELECT RAISE(ABORT, 'disk says no'); END")));
        korvi->service().fail(QStringLiteral("korvi.entries.delete"), KorviService::Failure::Http500);
        const QList<QVariantMap> before = rows();
        const EntryLinker::Booking booking = EntryLinker::link({"1", "2"}, QStringLiteral("500"), QString());
        QVERIFY(!booking.linked());
        QCOMPARE(booking.outcome.title, QStringLiteral("Database error"));
        QVERIFY(booking.outcome.text.contains(QStringLiteral("disk says no")));
        QVERIFY(booking.outcome.text.contains(QStringLiteral("stays booked")));
        QCOMPARE(rows(), before);
        QCOMPARE(serviceEntries().size(), 1);
    }

    void rowDeletedDuringTheWait()
    {
        connect(&korvi->service(), &KorviService::requestHandled, this, [this](const QString& method) {
            if (method == QLatin1String("korvi.entries.addBulk"))
                db->exec(QStringLiteral("DELETE FROM entries WHERE id = 2"));
        });
        const EntryLinker::Booking booking = EntryLinker::link({"1", "2"}, QStringLiteral("500"), QString());
        QVERIFY(!booking.linked());
        QVERIFY(row(1).value("ext_entry_id").isNull());
        QCOMPARE(serviceEntries().size(), 0);
    }

    void secondBookingDuringTheWaitIsRefused()
    {
        EntryLinker::Booking inner;
        connect(&korvi->service(), &KorviService::requestHandled, this, [&inner](const QString& method) {
            if (method == QLatin1String("korvi.entries.addBulk") && inner.outcome.text.isEmpty())
                inner = EntryLinker::link({"2", "3"}, QStringLiteral("502"), QString());
        });
        const EntryLinker::Booking outer = EntryLinker::link({"1", "2"}, QStringLiteral("500"), QString());
        QVERIFY(outer.linked());
        QVERIFY(!inner.linked());
        QVERIFY(!inner.outcome.text.isEmpty());
        QCOMPARE(count("korvi.entries.addBulk"), 1);
        QVERIFY(row(3).value("ext_entry_id").isNull());
    }

    void projectsReloadedDuringTheWait()
    {
        connect(&korvi->service(), &KorviService::requestHandled, this, [](const QString& method) {
            if (method == QLatin1String("korvi.entries.addBulk")) {
                Registry::instance()->values[QStringLiteral("mapTaskNames")] = QVariantMap();
                Registry::instance()->values[QStringLiteral("mapProjectNames")] = QVariantMap();
            }
        });
        QVERIFY(book({"1"}) > 0);
        QCOMPARE(row(1).value("ext_task_name").toString(), QStringLiteral("Mockups"));
        QCOMPARE(row(1).value("ext_project_name").toString(), QStringLiteral("Website \"new\""));
    }

    void unlinkingPartShortensTheEntry()
    {
        const qint64 remote = book({"1", "2", "3"});
        QVERIFY(remote > 0);
        QList<QPair<int, int>> steps;
        const EntryLinker::Unbooking result = EntryLinker::unlink({"1"}, [&steps](int value, int total) {
            steps.append({value, total});
        });
        QCOMPARE(result.unlinked, QStringList({"1"}));
        QVERIFY(result.failures.isEmpty());
        QCOMPARE(count("korvi.entries.update"), 1);
        QCOMPARE(korvi->requests("korvi.entries.update").first().rawBody,
            credentials() + "&entry_id=" + QByteArray::number(remote)
                + "&start=2026-03-09 00:00:00&end=2026-03-09 00:01:35");
        QCOMPARE(korvi->requests("korvi.entries.getInfo").first().rawQuery,
            credentials() + "&entry_id=" + QByteArray::number(remote));
        QCOMPARE(serviceEntry(remote)[QStringLiteral("duration")].toInt(), 95);
        QVERIFY(row(1).value("ext_entry_id").isNull());
        QVERIFY(row(1).value("ext_task_name").isNull());
        QCOMPARE(row(2).value("ext_entry_id").toLongLong(), remote);
        QCOMPARE(row(3).value("ext_entry_id").toLongLong(), remote);
        const QList<QPair<int, int>> expected({{0, 2}, {1, 2}, {2, 2}});
        QCOMPARE(steps, expected);
    }

    void unlinkingAllDeletesTheEntry()
    {
        const qint64 remote = book({"1", "2", "3"});
        const EntryLinker::Unbooking result = EntryLinker::unlink({"3", "1", "2"});
        QCOMPARE(result.unlinked, QStringList({"3", "1", "2"}));
        QCOMPARE(count("korvi.entries.delete"), 1);
        QCOMPARE(count("korvi.entries.update"), 0);
        QVERIFY(serviceEntry(remote).isEmpty());
        for (int id : {1, 2, 3})
            QVERIFY(row(id).value("ext_entry_id").isNull());
    }

    void unlinkingTwoServiceEntriesInOrder()
    {
        const qint64 first = book({"1"});
        const qint64 second = book({"2", "3"}, QStringLiteral("502"));
        QVERIFY(first > 0 && second > first);
        QList<QPair<int, int>> steps;
        const EntryLinker::Unbooking result = EntryLinker::unlink({"3", "2", "1"}, [&steps](int value, int total) {
            steps.append({value, total});
        });
        QCOMPARE(result.unlinked, QStringList({"3", "2", "1"}));
        QStringList order;
        for (const KorviService::Request& request : korvi->requests()) {
            if (request.method.startsWith(QLatin1String("korvi.entries.")) && request.method != "korvi.entries.addBulk")
                order << request.method.mid(14) + QLatin1Char(' ') + request.value(QStringLiteral("entry_id"));
        }
        QCOMPARE(order,
            QStringList({"getInfo " + QString::number(first), "delete " + QString::number(first),
                "getInfo " + QString::number(second), "delete " + QString::number(second)}));
        // The bar reaches its end.
        const QList<QPair<int, int>> expected({{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}});
        QCOMPARE(steps, expected);
        QCOMPARE(serviceEntries().size(), 0);
    }

    void unlinkFailureKeepsBothSides_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<KorviService::Failure>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        using F = KorviService::Failure;
        const QStringList part({"1"});
        const QStringList all({"1", "2", "3"});
        QTest::newRow("read: api error") << "korvi.entries.getInfo" << F::ApiError << QByteArray() << all;
        QTest::newRow("read: http 500") << "korvi.entries.getInfo" << F::Http500 << QByteArray() << all;
        QTest::newRow("read: not xml") << "korvi.entries.getInfo" << F::Garbage << QByteArray() << all;
        QTest::newRow("read: no entry") << "korvi.entries.getInfo" << F::Canned << QByteArray("<rsp status=\"ok\"/>")
                                        << all;
        QTest::newRow("read: no end")
            << "korvi.entries.getInfo" << F::Canned
            << QByteArray("<rsp status=\"ok\"><entry><start>2026-03-09 00:00:00</start></entry></rsp>") << all;
        QTest::newRow("read: no start") << "korvi.entries.getInfo" << F::Canned
                                        << QByteArray(
                                               "<rsp status=\"ok\"><entry><end>2026-03-09 00:02:35</end></entry></rsp>")
                                        << part;
        QTest::newRow("read: a date only")
            << "korvi.entries.getInfo" << F::Canned
            << QByteArray("<rsp status=\"ok\"><entry><start>2026-03-09</start><end>2026-03-09</end></entry></rsp>")
            << all;
        QTest::newRow("update: api error") << "korvi.entries.update" << F::ApiError << QByteArray() << part;
        QTest::newRow("update: not xml") << "korvi.entries.update" << F::Garbage << QByteArray() << part;
        QTest::newRow("update: connection closed")
            << "korvi.entries.update" << F::CloseConnection << QByteArray() << part;
        QTest::newRow("delete: api error") << "korvi.entries.delete" << F::ApiError << QByteArray() << all;
        QTest::newRow("delete: cut short") << "korvi.entries.delete" << F::TruncatedXml << QByteArray() << all;
        QTest::newRow("delete: http 404") << "korvi.entries.delete" << F::Http404 << QByteArray() << all;
    }
    void unlinkFailureKeepsBothSides()
    {
        QFETCH(QString, method);
        QFETCH(KorviService::Failure, mode);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        const qint64 remote = book({"1", "2", "3"});
        QVERIFY(remote > 0);
        const QList<QVariantMap> before = rows();
        if (mode == KorviService::Failure::Canned)
            korvi->service().failWithBody(method, body);
        else
            korvi->service().fail(method, mode);
        const EntryLinker::Unbooking result = EntryLinker::unlink(ids);
        QVERIFY(result.unlinked.isEmpty());
        QCOMPARE(rows(), before);
        QCOMPARE(serviceEntry(remote)[QStringLiteral("duration")].toInt(), 155);
        if (method == QLatin1String("korvi.entries.getInfo")) {
            QCOMPARE(count("korvi.entries.update"), 0);
            QCOMPARE(count("korvi.entries.delete"), 0);
        }
        QTRY_VERIFY(!boxes->boxes().isEmpty() || !result.failures.isEmpty());
    }

    // An error reply to the read or the delete of an entry is judged by the
    // session, never by its code: with the session good the user is asked
    // whether to unlink the time here; otherwise the rows stay linked.
    void entryRefusedByTheService_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("unlinked");
        QTest::addColumn<QString>("told");
        QTest::newRow("read: forgotten, Yes") << "korvi.entries.getInfo" << QString() << "good" << true << true << "";
        QTest::newRow("read: forgotten, No") << "korvi.entries.getInfo" << QString() << "good" << false << false << "";
        QTest::newRow("read: a code never seen, Yes") << "korvi.entries.getInfo"
                                                      << "E-77"
                                                      << "good" << true << true << "";
        QTest::newRow("read: the session's code, session good") << "korvi.entries.getInfo"
                                                                << "103"
                                                                << "good" << true << true << "";
        QTest::newRow("delete: a code never seen, Yes") << "korvi.entries.delete"
                                                        << "777"
                                                        << "good" << true << true << "";
        QTest::newRow("delete: a code never seen, No") << "korvi.entries.delete"
                                                       << "777"
                                                       << "good" << false << false << "";
        QTest::newRow("read: session gone")
            << "korvi.entries.getInfo" << QString() << "gone" << true << false << "Korvi API Error";
        QTest::newRow("read: session check unanswered") << "korvi.entries.getInfo"
                                                        << "777"
                                                        << "unreachable" << true << false << "Network error";
    }
    void entryRefusedByTheService()
    {
        QFETCH(QString, method);
        QFETCH(QString, code);
        QFETCH(QString, session);
        QFETCH(bool, yes);
        QFETCH(bool, unlinked);
        QFETCH(QString, told);
        const qint64 remote = book({"1", "2", "3"});
        QVERIFY(remote > 0);
        const QList<QVariantMap> before = rows();
        QJsonObject data = korvi->state();
        if (code.isEmpty()) {
            // The service no longer holds the entry, or the session either.
            data[QStringLiteral("entries")] = QJsonArray();
            if (session == QLatin1String("gone"))
                data[QStringLiteral("tokens")] = QJsonObject();
            korvi->load(data);
        } else {
            korvi->service().failWithApiError(method, code, QStringLiteral("Gone <b>elsewhere</b>"));
        }
        if (session == QLatin1String("unreachable"))
            korvi->service().fail(QStringLiteral("korvi.auth.checkToken"), KorviService::Failure::Http500);
        korvi->service().clearRequests();
        QList<CallOutcome> questions;
        const EntryLinker::Unbooking result
            = EntryLinker::unlink({"1", "2", "3"}, {}, [&questions, yes](const CallOutcome& question) {
                  questions << question;
                  return yes;
              });
        QCOMPARE(count(QStringLiteral("korvi.auth.checkToken")), 1);
        if (session == QLatin1String("good")) {
            const QString expected = code.isEmpty()
                ? QStringLiteral("Korvi refused this booking (Code: 104, Message: No such entry). Unlink its time "
                                 "here?")
                : QStringLiteral("Korvi refused this booking (Code: %1, Message: Gone <b>elsewhere</b>). Unlink its "
                                 "time here?")
                      .arg(code);
            QCOMPARE(questions, QList<CallOutcome>({{QStringLiteral("Confirm unlink"), expected}}));
        } else {
            QVERIFY(questions.isEmpty());
        }
        if (unlinked) {
            QCOMPARE(result.unlinked, QStringList({"1", "2", "3"}));
            for (int id : {1, 2, 3}) {
                QVERIFY(row(id)[QStringLiteral("ext_entry_id")].isNull());
                QVERIFY(row(id)[QStringLiteral("ext_task_id")].isNull());
            }
        } else {
            QVERIFY(result.unlinked.isEmpty());
            QCOMPARE(rows(), before);
        }
        // Told once, by the request's own box or by a failure to show.
        if (told.isEmpty()) {
            QVERIFY(result.failures.isEmpty());
        } else if (told == QLatin1String("Korvi API Error")) {
            QCOMPARE(result.failures.size(), 1);
            QCOMPARE(result.failures.first().title, told);
            QVERIFY(result.failures.first().text.endsWith(QStringLiteral("Sign in again")));
        } else {
            QVERIFY(result.failures.isEmpty());
            QTRY_COMPARE(boxes->titles(), QStringList({told}));
        }
        // What the service still holds is left as it is there.
        if (!code.isEmpty())
            QCOMPARE(serviceEntry(remote)[QStringLiteral("duration")].toInt(), 155);
        QCOMPARE(row(4)[QStringLiteral("ext_entry_id")], before.at(3)[QStringLiteral("ext_entry_id")]);
    }

    // The session is asked once an unlink, however many of its entries are refused.
    void sessionCheckedOnceForSeveralRefusals()
    {
        const qint64 first = book({"1"});
        const qint64 second = book({"2", "3"}, QStringLiteral("502"));
        QVERIFY(first > 0 && second > first);
        korvi->service().failWithApiError(
            QStringLiteral("korvi.entries.getInfo"), QStringLiteral("418"), QStringLiteral("Teapot"));
        korvi->service().clearRequests();
        int asked = 0;
        const EntryLinker::Unbooking result
            = EntryLinker::unlink({"1", "2", "3"}, {}, [&asked](const CallOutcome&) { return ++asked == 1; });
        QCOMPARE(asked, 2);
        QCOMPARE(count(QStringLiteral("korvi.auth.checkToken")), 1);
        QCOMPARE(result.unlinked, QStringList({"1"}));
        QCOMPARE(row(2).value("ext_entry_id").toLongLong(), second);
    }

    // Without anybody to ask, a refused entry stays linked, and the refusal is told.
    void refusalWithoutAQuestionKeepsTheLinks()
    {
        QVERIFY(book({"1", "2", "3"}) > 0);
        QJsonObject data = korvi->state();
        data[QStringLiteral("entries")] = QJsonArray();
        korvi->load(data);
        const QList<QVariantMap> before = rows();
        const EntryLinker::Unbooking result = EntryLinker::unlink({"1", "2", "3"});
        QVERIFY(result.unlinked.isEmpty());
        QCOMPARE(result.failures,
            QList<CallOutcome>({{QStringLiteral("Korvi API Error"),
                QStringLiteral("Korvi refused this booking (Code: 104, Message: No such entry). Its time stays "
                               "linked here.")}}));
        QCOMPARE(rows(), before);
    }

    void rowsWithoutServiceEntryAreSkipped()
    {
        QVERIFY(db->exec(QStringLiteral("UPDATE entries SET ext_entry_id = 0, ext_task_id = 500 WHERE id = 1")));
        QVERIFY(db->exec(QStringLiteral("UPDATE entries SET ext_entry_id = 'x', ext_task_id = 500 WHERE id = 2")));
        const QList<QVariantMap> before = rows();
        const EntryLinker::Unbooking result = EntryLinker::unlink({"1", "2", "3"});
        QVERIFY(result.unlinked.isEmpty());
        QCOMPARE(korvi->requests().size(), 0);
        QCOMPARE(rows(), before);
    }

    void secondsSummedAsBookingSummedThem()
    {
        // 01:30 to 03:30 on the night the clocks go forward is one hour of real time.
        QCOMPARE(db->addEntry(app, "Night", "2026-03-29 01:30:00", "2026-03-29 03:30:00"), 5);
        QCOMPARE(db->addEntry(app, "Night", "2026-03-29 05:00:00", "2026-03-29 06:00:00"), 6);
        const qint64 remote = book({"5", "6"});
        QCOMPARE(serviceEntry(remote)[QStringLiteral("duration")].toInt(), 7200);
        const EntryLinker::Unbooking result = EntryLinker::unlink({"5"});
        QCOMPARE(result.unlinked, QStringList({"5"}));
        QCOMPARE(serviceEntry(remote)[QStringLiteral("duration")].toInt(), 3600);
        QCOMPARE(row(6).value("ext_entry_id").toLongLong(), remote);
    }

    void bookingCountsElapsedSecondsOnChangeDays_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("seconds");
        QTest::newRow("spring, one row over the skipped hour")
            << QStringList {"2026-03-29 01:59:50", "2026-03-29 03:00:10"} << 20;
        QTest::newRow("autumn, split at the change")
            << QStringList {"2026-10-25 02:59:50", "2026-10-25 03:00:00", "2026-10-25 02:00:00", "2026-10-25 02:01:10"}
            << 80;
        QTest::newRow("autumn, one row stored across the change")
            << QStringList {"2026-10-25 02:59:50", "2026-10-25 02:01:10"} << 80;
    }

    void bookingCountsElapsedSecondsOnChangeDays()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, seconds);
        QStringList ids;
        for (int i = 0; i + 1 < rows.size(); i += 2)
            ids << QString::number(db->addEntry(app, "Night", rows.at(i), rows.at(i + 1)));
        const qint64 remote = book(ids);
        QVERIFY(remote > 0);
        QCOMPARE(serviceEntry(remote)[QStringLiteral("duration")].toInt(), seconds);
    }

    void clearingFailureGivesTheTimeBack()
    {
        const qint64 remote = book({"1", "2", "3"});
        QVERIFY(db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF ext_entry_id ON entries WHEN "
                                        "NEW.ext_entry_id IS NULL BEGIN SELECT RAISE(ABORT, 'disk says no'); END")));
        const QList<QVariantMap> before = rows();
        const EntryLinker::Unbooking result = EntryLinker::unlink({"1"});
        QVERIFY(result.unlinked.isEmpty());
        QCOMPARE(result.failures.size(), 1);
        QCOMPARE(result.failures.first().title, QStringLiteral("Database error"));
        QVERIFY(result.failures.first().text.contains(QStringLiteral("disk says no")));
        QCOMPARE(rows(), before);
        QCOMPARE(count("korvi.entries.update"), 2);
        QCOMPARE(serviceEntry(remote)[QStringLiteral("duration")].toInt(), 155);
    }

    void secondUnlinkDuringTheWaitIsRefused()
    {
        const qint64 remote = book({"1", "2", "3"});
        EntryLinker::Unbooking inner;
        bool ran = false;
        connect(&korvi->service(), &KorviService::requestHandled, this, [&](const QString& method) {
            if (method == QLatin1String("korvi.entries.getInfo") && !ran) {
                ran = true;
                inner = EntryLinker::unlink({"1"});
            }
        });
        const EntryLinker::Unbooking outer = EntryLinker::unlink({"1"});
        QVERIFY(ran);
        QVERIFY(inner.unlinked.isEmpty());
        QCOMPARE(outer.unlinked, QStringList({"1"}));
        QCOMPARE(serviceEntry(remote)[QStringLiteral("duration")].toInt(), 95);
    }

    void nothingToUnlink()
    {
        const EntryLinker::Unbooking result = EntryLinker::unlink({});
        QVERIFY(result.unlinked.isEmpty());
        QCOMPARE(korvi->requests().size(), 0);
    }
};

QTEST_MAIN(TestEntryLinker)
#include "TestEntryLinker.moc"
