#include <QTreeView>
#include <QtTest>

#include "DaysWindow.h"
#include "FakeSamplingSources.h"
#include "TreeDump.h"
#include "views/TreeModel.h"

using TestSupport::dumpTree;

// Each period the sampler stores reaches the unlinked tree while its day is shown.
class TestRecordingIntoTree : public QObject
{
    Q_OBJECT

private:
    FakeSamplingSources sources;

    void tick(DaysWindow& rig, const QString& title, int seconds)
    {
        sources.advance(seconds);
        sources.front(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), title);
        QVERIFY(QMetaObject::invokeMethod(rig.window.get(), "updateApps"));
    }

private Q_SLOTS:
    void periodsOfTheShownDayOnly()
    {
        DaysWindow rig;
        QVERIFY(rig.isValid());
        // The service address refuses at once and stays on this machine.
        qputenv("KORVI_TEST_NETWORK_WAITS", "50,10");
        QVERIFY(rig.open({{QStringLiteral("API/Url"), QStringLiteral("http://127.0.0.1:9/")}}));
        TreeModel* model = rig.unlinked();
        const QDate today = model->getDisplayedDate();
        QCOMPARE(model->rowCount(), 0);

        sources.clock = QDateTime(today.addDays(-1), QTime(10, 0, 0));
        tick(rig, QStringLiteral("yesterday.txt"), 0);
        tick(rig, QStringLiteral("overnight.txt"), 30);
        QCOMPARE(model->rowCount(), 0);
        sources.clock = QDateTime(today, QTime(10, 0, 0));
        tick(rig, QStringLiteral("today.txt"), 0);
        QCOMPARE(model->rowCount(), 0);
        tick(rig, QStringLiteral("later.txt"), 40);
        const QStringList live = dumpTree(*model);
        QCOMPARE(live.size(), 2);
        QVERIFY(live.at(0).startsWith(QStringLiteral("app|Editor|40 s|/usr/bin/editor,")));
        QVERIFY(live.at(1).startsWith(QStringLiteral("  entry|today.txt|40 s|")));
        QCOMPARE(rig.child<QTreeView>("appList")->isExpanded(model->index(0, 0)), true);
        model->refreshTree();
        QCOMPARE(dumpTree(*model), live);
    }
};

QTEST_MAIN(TestRecordingIntoTree)
#include "TestRecordingIntoTree.moc"
