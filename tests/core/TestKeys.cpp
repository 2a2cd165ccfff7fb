#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Every Registry, settings and credential key is written once, in core/Keys.h;
// the program's sources name it only through its constant.
class TestKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writtenOnce_data();
    void writtenOnce();

private:
    QMap<QString, QString> sources;
};

void TestKeys::initTestCase()
{
    for (const char* folder : {"src", "bench", "tools"}) {
        QDirIterator it(QStringLiteral(KORVI_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            sources.insert(file.fileName(), QString::fromUtf8(file.readAll()));
        }
    }
    QVERIFY(sources.size() > 100);
}

void TestKeys::writtenOnce_data()
{
    QTest::addColumn<QString>("literal");
    const QString keysFile = QStringLiteral(KORVI_SOURCE_DIR "/src/core/Keys.h");
    const QString keys = sources.value(keysFile);
    QVERIFY(!keys.isEmpty());
    const QRegularExpression constant(QStringLiteral(R"(QLatin1String (\w+) \{("[^"]+")\};)"));
    QStringList literals;
    auto it = constant.globalMatch(keys);
    while (it.hasNext()) {
        const QString literal = it.next().captured(2);
        if (!literals.contains(literal)) {
            literals << literal;
            QTest::newRow(qPrintable(literal)) << literal;
        }
    }
    QVERIFY(literals.size() > 40);
}

void TestKeys::writtenOnce()
{
    QFETCH(QString, literal);
    QStringList found;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String("/src/core/Keys.h")) && it.value().contains(literal)) {
            found << it.key();
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestKeys)
#include "TestKeys.moc"
