#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "MessageCapture.h"
#include "TestSupport.h"
#include "mainwindow/MainWindow.h"

class TestProjectsFilterField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void keystrokesApplyOnce();
    void coupledFieldsCopyText_data();
    void coupledFieldsCopyText();

private:
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(QLatin1String(name)); }

    QTemporaryDir home;
    std::unique_ptr<MainWindow> window;
};

void TestProjectsFilterField::initTestCase()
{
    QVERIFY(home.isValid());
    TestSupport::cutSessionBus();
    const QString dataDir = TestSupport::useTemporaryHome(home);
    // Nobody listens there: the program starts offline and asks for nothing.
    QVERIFY(TestSupport::writeSettings(dataDir,
        {{QStringLiteral("API/Url"), QStringLiteral("http://127.0.0.1:%1/service/").arg(1)},
            {QStringLiteral("Application/Started"), false}}));
}

void TestProjectsFilterField::init()
{
    window = std::make_unique<MainWindow>();
}

void TestProjectsFilterField::cleanup()
{
    window.reset();
}

void TestProjectsFilterField::keystrokesApplyOnce()
{
    MessageCapture log;
    QTest::keyClicks(field("editFilterProjects"), QStringLiteral("web"));
    QCOMPARE(log.messages().count(QStringLiteral("on filter projects changed")), 3);
    QTRY_COMPARE(log.messages().count(QStringLiteral("filter projects apply")), 1);
    // A countdown that repeated, or one per keystroke, would apply again within this time.
    QVERIFY(!QTest::qWaitFor([&] { return log.messages().count(QStringLiteral("filter projects apply")) > 1; }, 700));

    // Clearing the field is a change like any other.
    field("editFilterProjects")->clear();
    QTRY_COMPARE(log.messages().count(QStringLiteral("filter projects apply")), 2);
}

void TestProjectsFilterField::coupledFieldsCopyText_data()
{
    QTest::addColumn<bool>("coupled");
    QTest::newRow("coupled") << true;
    QTest::newRow("apart") << false;
}

void TestProjectsFilterField::coupledFieldsCopyText()
{
    QFETCH(bool, coupled);
    window->findChild<QPushButton*>(QStringLiteral("btnSyncFilters"))->setChecked(coupled);
    field("editFilter")->setText(QStringLiteral("old"));
    field("editFilterProjects")->setText(QStringLiteral("new words"));
    QCOMPARE(field("editFilter")->text(), coupled ? QStringLiteral("new words") : QStringLiteral("old"));
}

QTEST_MAIN(TestProjectsFilterField)
#include "TestProjectsFilterField.moc"
