// test-env: desktop
#include <QElapsedTimer>
#include <QtTest>

#include <map>
#include <memory>

#include "DaysWindow.h"
#include "TestSupport.h"
#include "TestWindow.h"
#include "TreeDump.h"
#include "recording/Probes.h"
#include "views/TreeModel.h"

using TestSupport::dumpTree;
using TestSupport::reloadedTree;

namespace {
const QString alpha = QStringLiteral("Korvi Live Alpha");
const QString beta = QStringLiteral("Korvi Live Beta");
} // namespace

// The real sampler records the front window into the shown day: whatever the ticks and the
// checkpoints did, the live tree equals a reload of the day, row by row.
class TestLiveTreeDesktop : public QObject
{
    Q_OBJECT

private:
    std::map<QString, std::unique_ptr<TestWindow>> helpers;

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = TestSupport::desktopToolsMissing();
        if (!why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        for (const QString& title : {alpha, beta}) {
            helpers[title] = std::make_unique<TestWindow>();
            QVERIFY(helpers[title]->start(title, QStringLiteral("KorviHelper")));
        }
        QVERIFY(helpers.at(alpha)->activate());
        if (!QTest::qWaitFor([] { return !macGetRunningApp().value(1).isEmpty(); }, 5000)) {
            QSKIP("the front-application probe finds no application here");
        }
    }

    void cleanupTestCase() { helpers.clear(); }

    void liveEqualsReloadWithTheRealSampler()
    {
        DaysWindow rig;
        QVERIFY(rig.isValid());
        QVERIFY(rig.open({{QStringLiteral("Application/IdleEnabled"), false}}));
        TreeModel* model = rig.unlinked();
        QVERIFY(QMetaObject::invokeMethod(rig.window.get(), "onStart"));
        // Stays of a few seconds and one past a checkpoint; ticks fall anywhere inside a second.
        const struct
        {
            const QString& title;
            int seconds;
        } stays[] = {{alpha, 3}, {beta, 2}, {alpha, 14}, {beta, 4}, {alpha, 3}};
        int compared = 0;
        for (const auto& stay : stays) {
            QVERIFY(helpers.at(stay.title)->activate());
            QElapsedTimer timer;
            timer.start();
            // Compared between ticks, many times a second: at every moment, not only at the ends.
            while (timer.elapsed() < qint64(stay.seconds) * 1000) {
                QTest::qWait(100);
                QCOMPARE(dumpTree(*model), reloadedTree(*model));
                ++compared;
            }
        }
        QVERIFY(QMetaObject::invokeMethod(rig.window.get(), "onStop"));
        QCOMPARE(dumpTree(*model), reloadedTree(*model));
        QVERIFY(compared > 100);
        QVERIFY2(model->getTotalTime() >= 20, qPrintable(QString::number(model->getTotalTime())));
    }
};

QTEST_MAIN(TestLiveTreeDesktop)
#include "TestLiveTreeDesktop.moc"
