#include <QElapsedTimer>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <memory>

#include "BenchFigures.h"
#include "BoxRecorder.h"
#include "EntriesDatabase.h"
#include "KorviServiceFixture.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "service/EntryDragPayload.h"
#include "service/EntryLinker.h"
#include "views/TreeModel.h"

namespace {
// Times every web call from the moment it is made until its reply is finished.
class TimingManager : public QNetworkAccessManager
{
public:
    TimingManager()
    {
        connect(this, &QNetworkAccessManager::finished, this, [this] { spent += clock.nsecsElapsed() - started; });
        clock.start();
    }
    qint64 spent = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        started = clock.nsecsElapsed();
        return QNetworkAccessManager::createRequest(op, request, data);
    }

private:
    QElapsedTimer clock;
    qint64 started = 0;
};
} // namespace

// One drop of 500 entries of one title on a task, against the stand-in
// service: reading the drag's data, the booking with its one web call and
// the database update, and the rows arriving in the linked list. The web call
// is timed apart, so the rest is the program's own share.
class BenchBooking : public QObject
{
    Q_OBJECT

private:
    static constexpr int entryCount = 500;
    static constexpr int runs = 15;

    std::unique_ptr<EntriesDatabase> db;
    std::unique_ptr<KorviServiceFixture> korvi;
    TimingManager manager;
    QStringList ids;
    QByteArray payload;

private Q_SLOTS:
    void initTestCase()
    {
        db = std::make_unique<EntriesDatabase>();
        QVERIFY(db->isValid());
        Registry::instance()->networkManager = &manager;
        korvi = std::make_unique<KorviServiceFixture>();
        QVERIFY(korvi->start());
        QVERIFY(!korvi->signIn().isEmpty());
        QMap<QString, QVariant>& values = Registry::instance()->values;
        values[RegistryKey::mapTaskNames] = QVariantMap({{"500", "Mockups"}});
        values[RegistryKey::mapTaskParentProjects] = QVariantMap({{"500", "42"}});
        values[RegistryKey::mapTaskParentTasklists] = QVariantMap({{"500", "100"}});
        values[RegistryKey::mapProjectNames] = QVariantMap({{"42", "Website"}});
        values[RegistryKey::mapTasklistNames] = QVariantMap({{"100", "Design"}});
        const int app = db->addApp(QStringLiteral("/usr/bin/editor"), QStringLiteral("Editor"));
        QVERIFY(db->exec(QStringLiteral("BEGIN")));
        const QDateTime day(QDate(2026, 3, 9), QTime(8, 0));
        for (int i = 0; i < entryCount; ++i) {
            const QDateTime start = day.addSecs(60 * qint64(i));
            const int id = db->addEntry(app, QStringLiteral("report.odt - Writer"),
                start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                start.addSecs(50).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            QVERIFY(id > 0);
            ids << QString::number(id);
        }
        QVERIFY(db->exec(QStringLiteral("COMMIT")));
        EntryDragPayload data;
        data.entries = ids;
        data.seconds = entryCount * 50;
        payload = data.toBytes();
    }

    void bookFiveHundredInOneDrop()
    {
        QList<qint64> total;
        QList<qint64> web;
        QList<qint64> booked;
        for (int run = 0; run < runs; ++run) {
            QVERIFY(db->exec(QStringLiteral("UPDATE entries SET ext_entry_id = NULL, ext_task_id = NULL, "
                                            "ext_project_id = NULL, ext_tasklist_id = NULL, ext_task_name = NULL, "
                                            "ext_project_name = NULL, ext_tasklist_name = NULL")));
            TreeModel linked(true);
            linked.initTree(QDate(2026, 3, 9), 0);
            QMimeData mime;
            mime.setData(EntryDragPayload::mimeType, payload);

            manager.spent = 0;
            QElapsedTimer timer;
            timer.start();
            EntryDragPayload dropped;
            QVERIFY(dropped.read(&mime));
            const EntryLinker::Booking booking = EntryLinker::link(dropped.entries, QStringLiteral("500"), QString());
            QVERIFY(booking.linked());
            booked.append(timer.nsecsElapsed());
            for (const QList<EntryLinker::Row>& group : booking.groups)
                linked.addLinkedTimeBatch(group, QStringLiteral("500"));
            total.append(timer.nsecsElapsed());
            web.append(manager.spent);
            QCOMPARE(linked.getTotalTime(), entryCount * 50);
        }
        const qint64 totalUs = BenchFigures::median(total) / 1000;
        const qint64 webUs = BenchFigures::median(web) / 1000;
        const qint64 bookedUs = BenchFigures::median(booked) / 1000;
        qInfo("booking %d entries in one drop: %.2f ms (median of %d), web call %.2f ms, outside it %.2f ms; "
              "booked and linked after %.2f ms, the linked list took the rest",
            entryCount, totalUs / 1000.0, runs, webUs / 1000.0, (totalUs - webUs) / 1000.0, bookedUs / 1000.0);
    }
};

QTEST_MAIN(BenchBooking)
#include "BenchBooking.moc"
