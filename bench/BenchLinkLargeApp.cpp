// Linking one application row of a crowded day from the main window: a day of
// 30,000 periods, one application with 15,000 of them under 9,250 titles. A
// click on its row and Ctrl+L until the link dialog shows, then OK until its
// 15,000 periods are booked at the stand-in service and gone from the tree.
//   build/../tools/desktop.sh build/bench/BenchLinkLargeApp
// With the accessibility bridge, as screen-reader users run the program:
//   tools/desktop.sh bash -c '/usr/libexec/at-spi-bus-launcher --launch-immediately & sleep 1;
//       QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 build/bench/BenchLinkLargeApp'
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "BenchFigures.h"
#include "DaysWindow.h"
#include "KorviServiceFixture.h"
#include "ModalAnswerer.h"
#include "ProjectsXml.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "views/TimeTree.h"
#include "views/TreeModel.h"

namespace {

constexpr int dayPeriods = 30000;
constexpr int appPeriods = 15000;
constexpr int appTitles = 9250;
const QString appName = QStringLiteral("Writer");

using BenchFigures::median;

QString range(const QList<double>& values)
{
    const auto [low, high] = BenchFigures::range(values);
    return QStringLiteral("%1-%2").arg(low, 0, 'f', 0).arg(high, 0, 'f', 0);
}

// Every second period belongs to the crowded application; the first 9,250 of
// its periods each bring a title of their own, the rest come back to them.
bool fillDay(const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::database(connection);
    if (!db.transaction())
        return false;
    QSqlQuery apps(db);
    for (int i = 0; i < 5; ++i) {
        apps.prepare(QStringLiteral("INSERT INTO applications (id, path, name) VALUES (?, ?, ?)"));
        apps.addBindValue(i + 1);
        apps.addBindValue(i == 0 ? QStringLiteral("/usr/bin/writer") : QStringLiteral("/usr/bin/other%1").arg(i));
        apps.addBindValue(i == 0 ? appName : QStringLiteral("Other %1").arg(i));
        if (!apps.exec())
            return false;
    }
    QSqlQuery entries(db);
    entries.prepare(
        QStringLiteral("INSERT INTO entries (title, application_id, start_time, end_time) VALUES (?, ?, ?, ?)"));
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QDateTime at(QDate::currentDate(), QTime(0, 0, 10));
    int ofApp = 0;
    int ofOthers = 0;
    for (int p = 0; p < dayPeriods; ++p) {
        const bool mine = p % 2 == 0 && ofApp < appPeriods;
        const QDateTime end = at.addSecs(1 + p % 2);
        if (mine) {
            entries.addBindValue(QStringLiteral("chapter-%1.odt - Writer").arg(ofApp % appTitles));
            entries.addBindValue(1);
            ++ofApp;
        } else {
            entries.addBindValue(QStringLiteral("Page %1").arg(ofOthers % 400));
            entries.addBindValue(2 + ofOthers % 4);
            ++ofOthers;
        }
        entries.addBindValue(at.toString(format));
        entries.addBindValue(end.toString(format));
        if (!entries.exec())
            return false;
        at = end;
    }
    return db.commit();
}

} // namespace

class BenchLinkLargeApp : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DaysWindow> days;
    std::unique_ptr<KorviServiceFixture> korvi;
    int runs = 3;

    TimeTree* tree() const { return days->child<TimeTree>("appList"); }

    QModelIndex appRow() const
    {
        TreeModel* model = days->unlinked();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() == appName)
                return index;
        }
        return QModelIndex();
    }

private Q_SLOTS:
    void initTestCase()
    {
        runs = qEnvironmentVariableIntValue("KORVI_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("KORVI_BENCH_RUNS")
                                                                    : runs;
        days = std::make_unique<DaysWindow>();
        QVERIFY(days->isValid());
        QVERIFY(fillDay(QStringLiteral("days-fixture")));
        QVERIFY(days->open());
        days->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(days->window.get()));
        korvi = std::make_unique<KorviServiceFixture>();
        QVERIFY(korvi->start());
        QVERIFY(!korvi->signIn().isEmpty());
        QMap<QString, QVariant>& values = Registry::instance()->values;
        values[RegistryKey::isLoggedIn] = true;
        values[RegistryKey::XmlProjectsList] = TestSupport::projectsDocument();
        values[RegistryKey::mapTaskNames] = QVariantMap({{"500", "Mockups"}});
        values[RegistryKey::mapTaskParentProjects] = QVariantMap({{"500", "42"}});
        values[RegistryKey::mapTaskParentTasklists] = QVariantMap({{"500", "100"}});
        values[RegistryKey::mapProjectNames] = QVariantMap({{"42", "Website"}});
        values[RegistryKey::mapTasklistNames] = QVariantMap({{"100", "Design"}});
        qInfo("accessibility %s", QAccessible::isActive() ? "on" : "off");
    }

    void cleanupTestCase()
    {
        days.reset();
        korvi.reset();
    }

    void linkTheCrowdedApplication()
    {
        QList<double> toDialog;
        QList<double> booking;
        for (int run = 0; run < runs; ++run) {
            QVERIFY(days->db->exec(QStringLiteral("UPDATE entries SET ext_entry_id = NULL, ext_task_id = NULL, "
                                                  "ext_project_id = NULL, ext_tasklist_id = NULL, "
                                                  "ext_task_name = NULL, ext_project_name = NULL, "
                                                  "ext_tasklist_name = NULL")));
            tree()->clearSelection();
            days->unlinked()->refreshTree();
            days->linked()->refreshTree();
            QTest::qWait(50);
            const QModelIndex app = appRow();
            QVERIFY(app.isValid());
            QCOMPARE(days->unlinked()->rowCount(app), appTitles);
            tree()->scrollTo(app);
            QTest::qWait(50);

            QElapsedTimer clock;
            double shown = 0;
            double accepted = 0;
            ModalAnswerer answer([&](QWidget* modal) {
                shown = clock.nsecsElapsed() / 1e6;
                auto* tasks = modal->findChild<QComboBox*>(QStringLiteral("cbTasks"));
                QVERIFY(tasks);
                tasks->setCurrentIndex(tasks->findData(500));
                accepted = clock.nsecsElapsed() / 1e6;
                qobject_cast<QDialog*>(modal)->accept();
            });
            clock.start();
            QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, tree()->visualRect(app).center());
            QTest::keyClick(tree(), Qt::Key_L, Qt::ControlModifier);
            const double done = clock.nsecsElapsed() / 1e6;
            QVERIFY(answer.answered());
            QVERIFY(!appRow().isValid());
            QSqlQuery left(QSqlDatabase::database(QStringLiteral("days-fixture")));
            QVERIFY(left.exec(
                QStringLiteral("SELECT COUNT(*) FROM entries WHERE application_id = 1 AND ext_entry_id IS NOT NULL")));
            QVERIFY(left.next());
            QCOMPARE(left.value(0).toInt(), appPeriods);
            toDialog.append(shown);
            booking.append(done - accepted);
            qInfo("run %d: dialog after %.0f ms, booking %.0f ms", run + 1, shown, done - accepted);
        }
        qInfo("click and Ctrl+L to the link dialog: median %.0f ms (%s ms over %d runs)", median(toDialog),
            qPrintable(range(toDialog)), runs);
        qInfo("OK to the booked rows gone from the tree: median %.0f ms (%s ms over %d runs)", median(booking),
            qPrintable(range(booking)), runs);
    }
};

QTEST_MAIN(BenchLinkLargeApp)
#include "BenchLinkLargeApp.moc"
