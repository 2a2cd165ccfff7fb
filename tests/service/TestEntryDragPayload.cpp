#include <QDataStream>
#include <QMimeData>
#include <QtTest>

#include "service/EntryDragPayload.h"

namespace {
QByteArray streamed(const QStringList& ids, const QString& notes, qint32 seconds)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << ids << notes << seconds;
    return bytes;
}
} // namespace

// Reading the entry drag's data.
class TestEntryDragPayload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheKnownBytes()
    {
        EntryDragPayload payload;
        payload.entries = QStringList({"12", "345"});
        payload.seconds = 75;
        QCOMPARE(payload.toBytes().toHex(' '),
            QByteArray("00 00 00 02 00 00 00 04 00 31 00 32 00 00 00 06 00 33 00 34 00 35 00 00 00 00 00 00 00 4b"));
    }

    void readsWhatAStreamWrote()
    {
        EntryDragPayload payload;
        QVERIFY(payload.read(streamed({"7", "8", "9"}, QStringLiteral("n\u00e9"), -4)));
        QCOMPARE(payload.entries, QStringList({"7", "8", "9"}));
        QCOMPARE(payload.notes, QStringLiteral("n\u00e9"));
        QCOMPARE(payload.seconds, -4);
        QVERIFY(!payload.notes.isNull());
        QVERIFY(payload.read(streamed({"1"}, QString(), 3)));
        QVERIFY(!payload.notes.isNull());
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = streamed({"12", "345"}, QString(""), 75);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut in the seconds") << good.left(good.size() - 1);
        QTest::newRow("no seconds") << good.left(good.size() - 4);
        QTest::newRow("cut in an id") << good.left(10);
        QTest::newRow("trailing bytes") << good + QByteArray(1, '\0');
        QTest::newRow("no ids") << streamed({}, QString(""), 0);
        QTest::newRow("huge count") << QByteArray::fromHex("fffffff0") + good.mid(4);
        QTest::newRow("huge length") << QByteArray::fromHex("00000001 7ffffffe 0031");
        QTest::newRow("odd length") << QByteArray::fromHex("00000001 00000003 003100 00000000 00000000");
        QTest::newRow("null id") << QByteArray::fromHex("00000001 ffffffff 00000000 00000000");
        QTest::newRow("sql in an id") << streamed({"1) OR (1=1"}, QString(""), 0);
        QTest::newRow("zero") << streamed({"0"}, QString(""), 0);
        QTest::newRow("negative") << streamed({"-3"}, QString(""), 0);
        QTest::newRow("blank") << streamed({" 3"}, QString(""), 0);
        QTest::newRow("hex") << streamed({"0x3"}, QString(""), 0);
        QTest::newRow("one bad among good") << streamed({"1", "2a", "3"}, QString(""), 0);
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        EntryDragPayload payload;
        payload.entries = QStringList({"5"});
        QVERIFY(!payload.read(bytes));
        QCOMPARE(payload.entries, QStringList({"5"}));
    }

    void fromMimeData()
    {
        QMimeData data;
        EntryDragPayload payload;
        QVERIFY(!payload.read(&data));
        data.setData(QStringLiteral("text/plain"), streamed({"1"}, QString(""), 1));
        QVERIFY(!payload.read(&data));
        data.setData(QStringLiteral("application/x-korvi"), streamed({"1"}, QString(""), 1));
        QVERIFY(payload.read(&data));
        QVERIFY(!payload.read(static_cast<const QMimeData*>(nullptr)));
    }
};

QTEST_GUILESS_MAIN(TestEntryDragPayload)
#include "TestEntryDragPayload.moc"
