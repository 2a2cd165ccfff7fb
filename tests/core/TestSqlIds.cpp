#include <QTest>

#include "MessageCapture.h"
#include "core/SqlIds.h"

class TestSqlIds : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void refusalIsLogged();
    void join();
};

void TestSqlIds::parse_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QList<qint64>>("expected");

    QTest::newRow("empty") << QStringList() << QList<qint64>();
    QTest::newRow("plain") << QStringList {"12", "345"} << QList<qint64> {12, 345};
    QTest::newRow("order kept, repeats kept") << QStringList {"7", "3", "7"} << QList<qint64> {7, 3, 7};
    QTest::newRow("beyond 32 bits") << QStringList {"4294967297"} << QList<qint64> {4294967297LL};
    QTest::newRow("largest") << QStringList {"9223372036854775807"} << QList<qint64> {9223372036854775807LL};
    QTest::newRow("overflow") << QStringList {"9223372036854775808"} << QList<qint64>();
    QTest::newRow("leading zeros") << QStringList {"007"} << QList<qint64> {7};
    QTest::newRow("zero") << QStringList {"0"} << QList<qint64>();
    QTest::newRow("negative") << QStringList {"-5"} << QList<qint64>();
    QTest::newRow("sign") << QStringList {"+5"} << QList<qint64>();
    QTest::newRow("blanks") << QStringList {" 5", "5 "} << QList<qint64>();
    QTest::newRow("statement text") << QStringList {"1) OR (1=1", "1,2"} << QList<qint64>();
    QTest::newRow("empty text") << QStringList {QString()} << QList<qint64>();
    QTest::newRow("fraction") << QStringList {"1.5"} << QList<qint64>();
    QTest::newRow("other digits") << QStringList {QString::fromUtf8("\u0663")} << QList<qint64>();
    QTest::newRow("bad dropped, good kept") << QStringList {"4", "x", "9"} << QList<qint64> {4, 9};
}

void TestSqlIds::parse()
{
    QFETCH(QStringList, ids);
    QFETCH(QList<qint64>, expected);
    QCOMPARE(SqlIds::parse(ids), expected);
}

void TestSqlIds::refusalIsLogged()
{
    MessageCapture capture;
    SqlIds::parse({"3", "3; DROP TABLE entries"});
    QVERIFY(capture.contains("refusing entry id"));
    QVERIFY(capture.contains("DROP TABLE"));
}

void TestSqlIds::join()
{
    QCOMPARE(SqlIds::join({}), QString());
    QCOMPARE(SqlIds::join({12, 345}), QString("12,345"));
    QCOMPARE(SqlIds::inList({"12", "nope", "345"}), QString("12,345"));
    QCOMPARE(SqlIds::inList({"nope"}), QString());
}

QTEST_GUILESS_MAIN(TestSqlIds)
#include "TestSqlIds.moc"
