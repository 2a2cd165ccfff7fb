#include <QDomDocument>
#include <QNetworkRequest>
#include <QtTest>

#include <memory>

#include "BoxRecorder.h"
#include "KorviServiceFixture.h"
#include "ProjectsXml.h"
#include "WebCall.h"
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

// Nested `depth` levels deep, the deepest element self-closed.
QByteArray nestedToSelfClosed(int depth)
{
    return "<rsp status=\"ok\">" + QByteArray("<a>").repeated(depth - 2) + "<b/>"
        + QByteArray("</a>").repeated(depth - 2) + "</rsp>";
}

// The root, which weighs as an element with one attribute, then `count` times
// `item` in one element.
QByteArray repeated(const QByteArray& item, qint64 count)
{
    return "<rsp status=\"ok\">" + item.repeated(count) + "</rsp>";
}

// The root's weight: the element, its attribute and its table of attributes.
constexpr qint64 rootWeight = 1 + 2 + 6;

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
        QTest::newRow("self-closed one past the depth limit")
            << int(Failure::Canned) << nestedToSelfClosed(ApiRequest::maxReplyDepth + 1) << false << true << false
            << QStringList();
        QTest::newRow("self-closed at the depth limit")
            << int(Failure::Canned) << nestedToSelfClosed(ApiRequest::maxReplyDepth) << false << true << true
            << QStringList();
        const qint64 weight = ApiRequest::maxReplyWeight - rootWeight;
        QTest::newRow("elements to the weight, blanks between them")
            << int(Failure::Canned) << repeated("\n\t <a/>", weight) << false << true << true << QStringList();
        QTest::newRow("projects document of 50,000 tasks")
            << int(Failure::Canned) << TestSupport::largeProjectsDocument(500, 5, 20).toLatin1() << false << true
            << true << QStringList();
        QTest::newRow("elements past the weight")
            << int(Failure::Canned) << repeated("<a/>", weight + 1) << false << true << false << QStringList();
        QTest::newRow("elements and text past the weight")
            << int(Failure::Canned) << repeated("x<a/>", weight / 2 + 1) << false << true << false << QStringList();
        QTest::newRow("comments past the weight")
            << int(Failure::Canned) << repeated("<!---->", weight + 1) << false << true << false << QStringList();
        QTest::newRow("attributed elements past the weight")
            << int(Failure::Canned) << repeated("<a b='1'/>", weight / (1 + 2 + 6) + 1) << false << true << false
            << QStringList();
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
        const TestSupport::WebCall made = TestSupport::call(api, request, QStringLiteral("get"), QByteArray(), false);
        QCOMPARE(made.ended, ended);
        QCOMPARE(made.result.reply.isEmpty(), !ended);
        QCOMPARE(made.result.document.isNull(), !parses);
        QCOMPARE(made.result.ok(), parses);

        QTRY_COMPARE(recorder.boxes().size(), boxes.size());
        QStringList shown;
        for (const BoxRecorder::Box& box : recorder.boxes())
            shown << box.title + QLatin1Char('|') + box.text;
        QCOMPARE(shown, boxes);
    }

    void byteOrderMark_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("text");

        const QByteArray mark = "\xEF\xBB\xBF";
        const QByteArray ok = "<rsp status=\"ok\"><user id=\"5\"/></rsp>";
        const QByteArray error = "<rsp status=\"error\"><error code=\"4\" message=\"No\"/></rsp>";
        const QString unreadable = QStringLiteral("The Korvi service sent an answer that could not be read.");
        QTest::newRow("before an ok reply") << mark + ok << true << QString() << QString();
        QTest::newRow("before the declaration")
            << mark + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + ok << true << QString() << QString();
        QTest::newRow("before an error reply")
            << mark + error << false << QStringLiteral("4") << QStringLiteral("Code: 4\nMessage: No");
        QTest::newRow("twice") << mark + mark + ok << false << QString() << unreadable;
        QTest::newRow("after a blank") << " " + mark + ok << false << QString() << unreadable;
    }

    // The mark some servers write first is no part of the answer: the reply
    // reads, and is handed on and kept without it.
    void byteOrderMark()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, errorCode);
        QFETCH(QString, text);

        korvi->service().failWithBody(QStringLiteral("korvi.test.null"), body);
        QNetworkRequest request(ApiRequest::methodUrl(QStringLiteral("korvi.test.null")));
        ApiRequest api(Registry::instance()->networkManager, false);
        const ApiRequest::Result result = api.send(request, QStringLiteral("get"), QByteArray(), true);
        QCOMPARE(result.ok(), ok);
        QCOMPARE(result.errorCode, errorCode);
        QCOMPARE(result.text, text);
        const bool readable = !text.endsWith(QStringLiteral("could not be read."));
        QCOMPARE(!result.document.isNull(), readable);
        if (readable) {
            QVERIFY(result.reply.startsWith(QLatin1Char('<')));
            QDomDocument again;
            QVERIFY(ApiRequest::parseReply(result.reply, again));
        }
    }
};

QTEST_MAIN(TestReplyLimits)
#include "TestReplyLimits.moc"
