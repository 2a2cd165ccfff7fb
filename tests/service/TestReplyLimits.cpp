#include <QDomDocument>
#include <QNetworkRequest>
#include <QtTest>

#include <memory>

#include "BoxRecorder.h"
#include "KorviServiceFixture.h"
#include "core/Registry.h"
#include "service/ApiRequest.h"

using Failure = KorviService::Failure;

namespace {
QByteArray nested(int depth)
{
    return "<rsp status=\"ok\">" + QByteArray("<a>").repeated(depth - 1) + QByteArray("</a>").repeated(depth - 1)
        + "</rsp>";
}

QByteArray attributed(int count)
{
    QByteArray element = "<a";
    for (int i = 0; i < count; ++i)
        element += " a" + QByteArray::number(i) + "='1'";
    return "<rsp status=\"ok\">" + element + "/></rsp>";
}

// An "ok" reply padded with blanks to exactly `size` bytes.
QByteArray padded(qint64 size)
{
    QByteArray body = "<rsp status=\"ok\"></rsp>";
    return body + QByteArray(size - body.size(), ' ');
}
} // namespace

// Replies that no real answer of the service looks like: too large to hold, or
// nested or attributed so that building their tree would hold the window. They
// are refused before they cost much, and the ones at the limits still read.
class TestReplyLimits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KorviServiceFixture> korvi;

private Q_SLOTS:
    void init()
    {
        korvi = std::make_unique<KorviServiceFixture>();
        QVERIFY(korvi->start());
    }

    void cleanup() { korvi.reset(); }

    void hostileReply_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("silent");
        // Whether the call ends normally, and whether its reply then parses.
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QStringList>("boxes");

        const QStringList tooLarge {"Network error|The Korvi service sent an answer too large to read"};
        const qint64 limit = ApiRequest::maxReplyBytes;
        QTest::newRow("answer of 256 MiB") << int(Failure::Huge) << QByteArray() << false << false << false << tooLarge;
        QTest::newRow("answer of 256 MiB, silent")
            << int(Failure::Huge) << QByteArray() << true << false << false << QStringList();
        QTest::newRow("declared length past the limit")
            << int(Failure::Canned) << padded(limit + 1) << false << false << false << tooLarge;
        QTest::newRow("length at the limit")
            << int(Failure::Canned) << padded(limit) << false << true << true << QStringList();
        QTest::newRow("200,000 nested elements")
            << int(Failure::DeepNesting) << QByteArray() << false << true << false << QStringList();
        QTest::newRow("nested one past the limit")
            << int(Failure::Canned) << nested(ApiRequest::maxReplyDepth + 1) << false << true << false << QStringList();
        QTest::newRow("nested to the limit")
            << int(Failure::Canned) << nested(ApiRequest::maxReplyDepth) << false << true << true << QStringList();
        QTest::newRow("40,000 attributes")
            << int(Failure::Canned) << attributed(40000) << false << true << false << QStringList();
        QTest::newRow("attributes to the limit") << int(Failure::Canned) << attributed(ApiRequest::maxReplyAttributes)
                                                 << false << true << true << QStringList();
        QTest::newRow("document type with an entity")
            << int(Failure::Canned)
            << QByteArray("<!DOCTYPE rsp [<!ENTITY e \"<a><a><a></a></a></a>\">]><rsp status=\"ok\">&e;</rsp>") << false
            << true << false << QStringList();
        QTest::newRow("markup in comments, text and values") << int(Failure::Canned)
                                                             << QByteArray("<?xml version=\"1.0\"?><!-- <a><a> -->"
                                                                           "<rsp status=\"ok\" x='a=b/>'><![CDATA[<a>"
                                                                           "<a>]]><entry id=\"7\"/></rsp>")
                                                             << false << true << true << QStringList();
    }

    void hostileReply()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, body);
        QFETCH(bool, silent);
        QFETCH(bool, ended);
        QFETCH(bool, parses);
        QFETCH(QStringList, boxes);

        if (Failure(mode) == Failure::Canned)
            korvi->service().failWithBody(QStringLiteral("korvi.test.null"), body);
        else
            korvi->service().fail(QStringLiteral("korvi.test.null"), Failure(mode));
        BoxRecorder recorder;
        QUrl url = ApiRequest::methodUrl(QStringLiteral("korvi.test.null"));
        ApiRequest::setQuery(url, {{QStringLiteral("api_key"), QStringLiteral("K")}});
        QNetworkRequest request(url);
        ApiRequest api(Registry::instance()->networkManager, silent);
        QString response = QStringLiteral("stale");
        QCOMPARE(api.makeRequest(request, QStringLiteral("get"), QByteArray(), response, false), ended);
        QCOMPARE(response.isEmpty(), !ended);
        QDomDocument document;
        QCOMPARE(ApiRequest::parseReply(response, document), parses);
        QCOMPARE(document.isNull(), !parses);
        QCOMPARE(ApiRequest::replyOk(response), parses);

        QTRY_COMPARE(recorder.boxes().size(), boxes.size());
        QStringList shown;
        for (const BoxRecorder::Box& box : recorder.boxes())
            shown << box.title + QLatin1Char('|') + box.text;
        QCOMPARE(shown, boxes);
    }
};

QTEST_MAIN(TestReplyLimits)
#include "TestReplyLimits.moc"
