// test-env: desktop
#include <QtTest>

#include <clocale>
#include <xcb/xcb.h>

#include "recording/TitleDecoder.h"
#include "recording/XConnection.h"

// Window names decoded by the type of their property. The atoms are the server's, so this
// runs on the desktop; the bytes are those xterm sets for such titles.
class TestTitleDecoder : public QObject
{
    Q_OBJECT

private:
    xcb_connection_t* m_c = nullptr;
    TitleDecoder m_decoder;

    xcb_atom_t atom(const QByteArray& name) const
    {
        XReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.constData()), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    static void addRows()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Xlib reads locale text by the program's locale.
        QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
        m_c = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(m_c));
        m_decoder.open(qgetenv("DISPLAY"), atom("UTF8_STRING"));
    }

    void cleanupTestCase()
    {
        m_decoder.close();
        xcb_disconnect(m_c);
    }

    void decodesByType_data()
    {
        addRows();
        QTest::newRow("UTF-8") << QByteArray("UTF8_STRING") << QString::fromUtf8(u8"Report draft — Q4").toUtf8()
                               << QString::fromUtf8(u8"Report draft — Q4");
        QTest::newRow("Latin-1") << QByteArray("STRING") << QByteArray::fromHex("436166e92063 72e86d65")
                                 << QString::fromUtf8(u8"Café crème");
        QTest::newRow("compound: Greek") << QByteArray("COMPOUND_TEXT")
                                         << QByteArray::fromHex("1b2d46 c5ebebe7ede9eafc 20 eae5dfece5edef")
                                         << QString::fromUtf8(u8"Ελληνικό κείμενο");
        QTest::newRow("compound: Cyrillic")
            << QByteArray("COMPOUND_TEXT") << QByteArray::fromHex("1b2d4c bee2e7f1e2 20 d7d0 20 dad2d0e0e2d0db")
            << QString::fromUtf8(u8"Отчёт за квартал");
        QTest::newRow("compound: Arabic")
            << QByteArray("COMPOUND_TEXT")
            << QByteArray::fromHex("1b2547 d8aad982d8b1d98ad8b1 1b2540 20 1b2547 d8a7d984d8b1d8a8d8b9 1b2540")
            << QString::fromUtf8(u8"تقرير الربع");
        QTest::newRow("compound: Hebrew")
            << QByteArray("COMPOUND_TEXT")
            << QByteArray::fromHex("1b2547 d793d795d797 1b2540 20 1b2547 d7a8d791d7a2d795d7a0d799 1b2540")
            << QString::fromUtf8(u8"דוח רבעוני");
        QTest::newRow("compound: Chinese, Japanese, Korean")
            << QByteArray("COMPOUND_TEXT")
            << QByteArray::fromHex("1b242842 35284559 1b242841 3128 1b242842 3970 1b2842 20 1b242842 467c4b5c386c "
                                   "1b2842 20 1b242843 4751 3139 3e6e")
            << QString::fromUtf8(u8"季度报告 日本語 한국어");
        QTest::newRow("compound: em dash")
            << QByteArray("COMPOUND_TEXT") << QByteArray::fromHex("5265706f7274 20 1b2547 e28094 1b2540 20 5134")
            << QString::fromUtf8(u8"Report — Q4");
        QTest::newRow("compound: Latin-1 alone")
            << QByteArray("COMPOUND_TEXT") << QByteArray::fromHex("436166e9") << QString::fromUtf8(u8"Café");
        QTest::newRow("compound: stray escape and bell")
            << QByteArray("COMPOUND_TEXT") << QByteArray::fromHex("6162 1b5b316d 07 6364") << QStringLiteral("ab[1mcd");
        QTest::newRow("compound: a list of two")
            << QByteArray("COMPOUND_TEXT") << QByteArray::fromHex("6162 00 6364") << QStringLiteral("ab cd");
        // Xlib leaves out what it cannot convert.
        QTest::newRow("compound: broken UTF-8 segment")
            << QByteArray("COMPOUND_TEXT") << QByteArray::fromHex("6162 1b2547 63fffe 64") << QStringLiteral("ab");
        QTest::newRow("text of the program's locale")
            << QByteArray("UTF-8") << QByteArray::fromHex("ceb1ceb2") << QString::fromUtf8(u8"αβ");
        QTest::newRow("unknown type") << QByteArray("KORVI_TEXT") << QByteArray("Build\x1b[1m step\x07 2")
                                      << QStringLiteral("Build[1m step 2");
        QTest::newRow("unknown type, not UTF-8")
            << QByteArray("KORVI_TEXT") << QByteArray::fromHex("636166e9 1b") << QString::fromUtf8(u8"café");
        QTest::newRow("unknown type, C1 control")
            << QByteArray("KORVI_TEXT") << QByteArray::fromHex("6162 c29b 6364") << QStringLiteral("abcd");
        QTest::newRow("empty") << QByteArray("COMPOUND_TEXT") << QByteArray() << QString();
    }

    void decodesByType()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(m_decoder.decode(bytes, atom(type)).toUtf8(), text.toUtf8());
    }

    // Without Xlib's display, UTF-8 and Latin-1 are still read, and the rest keeps no control character.
    void withoutXlib_data()
    {
        addRows();
        QTest::newRow("UTF-8") << QByteArray("UTF8_STRING") << QString::fromUtf8(u8"Report — Q4").toUtf8()
                               << QString::fromUtf8(u8"Report — Q4");
        QTest::newRow("Latin-1") << QByteArray("STRING") << QByteArray::fromHex("436166e9")
                                 << QString::fromUtf8(u8"Café");
        QTest::newRow("compound") << QByteArray("COMPOUND_TEXT")
                                  << QByteArray::fromHex("5265706f7274 20 1b2547 e28094 1b2540 20 5134")
                                  << QString::fromUtf8(u8"Report %G—%@ Q4");
    }

    void withoutXlib()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TitleDecoder decoder;
        decoder.open(":4711", atom("UTF8_STRING"));
        QCOMPARE(decoder.decode(bytes, atom(type)).toUtf8(), text.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestTitleDecoder)
#include "TestTitleDecoder.moc"
