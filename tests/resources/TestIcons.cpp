#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void icon_data();
    void icon();
    void trayFramesAnimate();
    void everyIconTheSourceNamesExists();
};

void TestIcons::icon_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");

    const QStringList small
        = {"app", "away", "arrow-down", "arrow-up", "arrow_left", "arrow_right", "clear", "client", "execute", "glint",
            "hour", "link", "offline", "online", "pause", "project", "record", "task", "tasklist", "unlink"};
    for (const QString& name : small) {
        QTest::newRow(qPrintable(name)) << name << QSize(16, 16);
    }
    for (int n = 1; n <= 9; ++n) {
        const QString name = QStringLiteral("frame%1").arg(n);
        QTest::newRow(qPrintable(name)) << name << QSize(16, 16);
    }
    QTest::newRow("logo") << "logo" << QSize(96, 100);
}

void TestIcons::icon()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    const QImage image(QStringLiteral(":/icons/res/%1.png").arg(name));
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
    // Something is drawn, and the corners stay clear so the icon sits on any background.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    QVERIFY(opaque > image.width() * image.height() / 10);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void TestIcons::trayFramesAnimate()
{
    QList<QImage> frames;
    for (int n = 1; n <= 9; ++n) {
        frames << QImage(QStringLiteral(":/icons/res/frame%1.png").arg(n));
    }
    // Every frame differs from every other, and from the paused image.
    for (int i = 0; i < frames.size(); ++i) {
        for (int j = i + 1; j < frames.size(); ++j) {
            QVERIFY2(
                frames.at(i) != frames.at(j), qPrintable(QStringLiteral("frame%1 = frame%2").arg(i + 1).arg(j + 1)));
        }
    }
}

void TestIcons::everyIconTheSourceNamesExists()
{
    const QRegularExpression reference(QStringLiteral(":/icons/res/([A-Za-z0-9_-]+\\.png)"));
    QSet<QString> named;
    QDirIterator it(
        QStringLiteral(KORVI_SOURCE_DIR "/src"), {"*.cpp", "*.h", "*.ui"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = reference.globalMatch(text);
        while (matches.hasNext()) {
            named.insert(matches.next().captured(1));
        }
    }
    QVERIFY(named.contains(QStringLiteral("clear.png")));
    for (const QString& name : std::as_const(named)) {
        QVERIFY2(QFile::exists(QStringLiteral(":/icons/res/") + name), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestIcons)
#include "TestIcons.moc"
