#include <QTest>

#include "app/UpdateFeed.h"

class TestUpdateFeed : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compareVersions_data();
    void compareVersions();
    void isVersion_data();
    void isVersion();
    void newestRelease_data();
    void newestRelease();
    void malformed_data();
    void malformed();
};

void TestUpdateFeed::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");

    QTest::newRow("numbers, not text") << "1.0.10"
                                       << "1.0.9" << 1;
    QTest::newRow("equal") << "1.0.10"
                           << "1.0.10" << 0;
    QTest::newRow("older") << "1.0.9"
                           << "1.0.10" << -1;
    QTest::newRow("missing numbers are zero") << "1.0"
                                              << "1.0.0" << 0;
    QTest::newRow("longer and newer") << "1.0.0.1"
                                      << "1.0" << 1;
    QTest::newRow("major wins") << "2"
                                << "1.99.99" << 1;
    QTest::newRow("leading zeros") << "1.010"
                                   << "1.9" << 1;
}

void TestUpdateFeed::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int result = UpdateFeed::compareVersions(a, b);
    QCOMPARE((result > 0) - (result < 0), sign);
}

void TestUpdateFeed::isVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("valid");

    QTest::newRow("dotted") << "1.0.10" << true;
    QTest::newRow("one number") << "3" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("suffix") << "1.1.0-beta" << false;
    QTest::newRow("double dot") << "1..2" << false;
    QTest::newRow("trailing dot") << "1.2." << false;
    QTest::newRow("letters") << "v1.2" << false;
    QTest::newRow("too long a number") << "1.12345678901" << false;
    QTest::newRow("other digits") << QString::fromUtf8("\u0661.\u0662") << false;
}

void TestUpdateFeed::isVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, valid);
    QCOMPARE(UpdateFeed::isVersion(version), valid);
}

void TestUpdateFeed::newestRelease_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QUrl>("link");
    QTest::addColumn<QString>("notes");

    QTest::newRow("one release") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates><item>"
                                               "<version>1.0.11</version>"
                                               "<link>https://www.korvi.example/download.html</link>"
                                               "<notes>Faster start.</notes></item></updates>")
                                 << "1.0.11" << QUrl("https://www.korvi.example/download.html") << "Faster start.";
    QTest::newRow("newest, not first") << QByteArray(
        "<updates><item><version>1.0.9</version></item>"
        "<item><version>1.0.12</version><link>http://korvi.example/12</link></item>"
        "<item><version>1.0.10</version></item></updates>")
                                       << "1.0.12" << QUrl("http://korvi.example/12") << "";
    QTest::newRow("unknown elements and bad versions skipped")
        << QByteArray("<updates><title>KorviDesk</title><item><version>2.0-beta</version></item>"
                      "<item><channel>stable</channel><version> 1.2.3 </version></item></updates>")
        << "1.2.3" << QUrl() << "";
    QTest::newRow("script link dropped") << QByteArray("<updates><item><version>2.0</version>"
                                                       "<link>javascript:alert(1)</link></item></updates>")
                                         << "2.0" << QUrl() << "";
    QTest::newRow("file link dropped") << QByteArray("<updates><item><version>2.0</version>"
                                                     "<link>file:///etc/passwd</link></item></updates>")
                                       << "2.0" << QUrl() << "";
    QTest::newRow("relative link dropped") << QByteArray("<updates><item><version>2.0</version>"
                                                         "<link>/download.html</link></item></updates>")
                                           << "2.0" << QUrl() << "";
    QTest::newRow("markup in notes stays text")
        << QByteArray("<updates><item><version>2.0</version><notes>&lt;b&gt;bold&lt;/b&gt;</notes></item></updates>")
        << "2.0" << QUrl() << "<b>bold</b>";
}

void TestUpdateFeed::newestRelease()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, version);
    QFETCH(QUrl, link);
    QFETCH(QString, notes);

    UpdateFeed::Release release;
    QString error;
    QVERIFY2(UpdateFeed::newestRelease(document, &release, &error), qPrintable(error));
    QCOMPARE(release.version, version);
    QCOMPARE(release.link, link);
    QCOMPARE(release.notes, notes);
}

void TestUpdateFeed::malformed_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << QByteArray() << "The update feed is malformed";
    QTest::newRow("not xml") << QByteArray("<html><body>Not found") << "The update feed is malformed";
    QTest::newRow("cut off") << QByteArray("<updates><item><version>1.0.11</version>")
                             << "The update feed is malformed";
    QTest::newRow("other document") << QByteArray("<rss><item><version>9.0</version></item></rss>")
                                    << "it is not an <updates> document";
    QTest::newRow("no items") << QByteArray("<updates/>") << "The update feed announces no version.";
    QTest::newRow("no usable version") << QByteArray("<updates><item><version>soon</version></item></updates>")
                                       << "The update feed announces no version.";
    QTest::newRow("error after a good item")
        << QByteArray("<updates><item><version>1.0.11</version></item><item></updates>")
        << "The update feed is malformed";
}

void TestUpdateFeed::malformed()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, error);

    UpdateFeed::Release release;
    QString message;
    QVERIFY(!UpdateFeed::newestRelease(document, &release, &message));
    QVERIFY2(message.contains(error), qPrintable(message));
    QVERIFY(release.version.isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "TestUpdateFeed.moc"
