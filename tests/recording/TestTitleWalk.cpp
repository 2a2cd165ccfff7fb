#include <QTest>

#include "recording/TitleWalk.h"

Q_DECLARE_METATYPE(StackedWindow)
Q_DECLARE_METATYPE(QVector<StackedWindow>)

namespace {

StackedWindow window(quint32 pid, const QString& title, bool hidden = false)
{
    return StackedWindow {pid, hidden, title};
}

} // namespace

class TestTitleWalk : public QObject
{
    Q_OBJECT

private slots:
    void frontMostTitle_data();
    void frontMostTitle();
    void activeTitle_data();
    void activeTitle();
};

void TestTitleWalk::frontMostTitle_data()
{
    QTest::addColumn<QVector<StackedWindow>>("topFirst");
    QTest::addColumn<quint32>("pid");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("title");

    QTest::newRow("top-most named window of the process")
        << QVector<StackedWindow> {window(7, "Palette"), window(7, "Document"), window(7, "Other document")} << 7u
        << "Editor"
        << "Palette";
    QTest::newRow("other processes passed over")
        << QVector<StackedWindow> {window(3, "Terminal"), window(7, "Document")} << 7u << "Editor"
        << "Document";
    QTest::newRow("unnamed windows passed over")
        << QVector<StackedWindow> {window(7, ""), window(7, ""), window(7, "Document")} << 7u << "Editor"
        << "Document";
    QTest::newRow("minimised windows passed over")
        << QVector<StackedWindow> {window(7, "Minimised", true), window(7, "Document")} << 7u << "Editor"
        << "Document";
    QTest::newRow("only minimised windows") << QVector<StackedWindow> {window(7, "Minimised", true)} << 7u << "Editor"
                                            << "";
    QTest::newRow("no window of the process") << QVector<StackedWindow> {window(3, "Terminal")} << 7u << "Editor"
                                              << "";
    QTest::newRow("empty list") << QVector<StackedWindow> {} << 7u << "Editor"
                                << "";
    QTest::newRow("process 0 owns no window") << QVector<StackedWindow> {window(0, "Unknown owner")} << 0u << "Editor"
                                              << "";
    QTest::newRow("scripting window of the image editor skipped")
        << QVector<StackedWindow> {window(7, "ScriptUIFlexServer"), window(7, "poster.psd @ 50%")} << 7u
        << "Adobe Photoshop 2024"
        << "poster.psd @ 50%";
    QTest::newRow("only the scripting window")
        << QVector<StackedWindow> {window(7, "ScriptUIFlexServer")} << 7u << "Photoshop"
        << "";
    QTest::newRow("application name in another case skips nothing")
        << QVector<StackedWindow> {window(7, "ScriptUIFlexServer"), window(7, "poster.psd")} << 7u << "photoshop"
        << "ScriptUIFlexServer";
    QTest::newRow("window name in another case is not skipped")
        << QVector<StackedWindow> {window(7, "scriptuiflexserver"), window(7, "poster.psd")} << 7u << "Photoshop"
        << "scriptuiflexserver";
    QTest::newRow("scripting window of another application kept")
        << QVector<StackedWindow> {window(7, "ScriptUIFlexServer")} << 7u << "Editor"
        << "ScriptUIFlexServer";
}

void TestTitleWalk::frontMostTitle()
{
    QFETCH(QVector<StackedWindow>, topFirst);
    QFETCH(quint32, pid);
    QFETCH(QString, appName);
    QFETCH(QString, title);
    QCOMPARE(TitleWalk::frontMostTitle(topFirst, pid, appName), title);
}

void TestTitleWalk::activeTitle_data()
{
    QTest::addColumn<StackedWindow>("active");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("title");

    QTest::newRow("known process") << window(7, "Document") << "Editor"
                                   << "Document";
    QTest::newRow("unknown process keeps its title") << window(0, "Remote document") << "xterm"
                                                     << "Remote document";
    QTest::newRow("unnamed") << window(0, "") << "xterm"
                             << "";
    QTest::newRow("scripting window of the image editor") << window(7, "ScriptUIFlexServer") << "Photoshop"
                                                          << "";
}

void TestTitleWalk::activeTitle()
{
    QFETCH(StackedWindow, active);
    QFETCH(QString, appName);
    QFETCH(QString, title);
    QCOMPARE(TitleWalk::activeTitle(active, appName), title);
}

QTEST_GUILESS_MAIN(TestTitleWalk)
#include "TestTitleWalk.moc"
