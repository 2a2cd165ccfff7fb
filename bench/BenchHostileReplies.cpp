#include <QElapsedTimer>
#include <QFile>
#include <QNetworkRequest>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <malloc.h>
#include <memory>

#include "BenchFigures.h"
#include "KorviServiceFixture.h"
#include "ProjectsXml.h"
#include "core/Registry.h"
#include "service/ApiRequest.h"
#include "service/ProjectsTree.h"

namespace {
using BenchFigures::median;
using BenchFigures::statusKb;

// Starts the peak of the resident size afresh at the present size.
void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

QString range(const QList<qint64>& values)
{
    const auto [low, high] = BenchFigures::range(values);
    return values.isEmpty() ? QString() : QStringLiteral("%1..%2").arg(low).arg(high);
}

// The longest wait between two turns of the event loop while it lives: how
// long the window would have been without an answer.
class LoopGaps
{
public:
    LoopGaps()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, clock.elapsed());
            clock.restart();
        });
        timer.start(5);
        clock.start();
    }
    qint64 longestMs() const { return std::max(longest, clock.elapsed()); }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};
} // namespace

// Hostile answers of the service as the program meets them: a 256 MiB answer
// (peak memory above the size before the call, time to refusal, longest
// event-loop wait), a 200,000-deep answer and one of 40,000 attributes (time to
// refusal, longest wait), the heaviest answers the limits accept beside the
// same refused, and the projects tree built from 20 KB documents of projects
// nested in tasks. Medians and ranges over several runs.
class BenchHostileReplies : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KorviServiceFixture> korvi;

    struct Run
    {
        qint64 ms = 0;
        qint64 peakMb = 0;
        qint64 gapMs = 0;
    };

    Run call(KorviService::Failure mode, const QByteArray& body = QByteArray(), bool accepted = false)
    {
        if (mode == KorviService::Failure::Canned)
            korvi->service().failWithBody(QStringLiteral("korvi.test.null"), body, 1);
        else if (mode != KorviService::Failure::None)
            korvi->service().fail(QStringLiteral("korvi.test.null"), mode, 1);
        QNetworkRequest request(ApiRequest::methodUrl(QStringLiteral("korvi.test.null")));
        ApiRequest api(Registry::instance()->networkManager, true);
        // What the last call freed is given back first, or the peak would hide in it.
        malloc_trim(0);
        const qint64 before = statusKb("VmRSS");
        resetPeak();
        LoopGaps gaps;
        QElapsedTimer clock;
        clock.start();
        const ApiRequest::Result result = api.send(request, QStringLiteral("get"), QByteArray(), true);
        Run run;
        run.ms = clock.elapsed();
        run.gapMs = gaps.longestMs();
        run.peakMb = (statusKb("VmHWM") - before) / 1024;
        if (result.ok() != (mode == KorviService::Failure::None || accepted))
            qWarning("the answer was not judged as expected");
        return run;
    }

    // The same reply five times, read in full or refused as `accepted` says.
    QList<Run> calls(const QByteArray& body, bool accepted)
    {
        QList<Run> runs;
        for (int i = 0; i < 5; ++i)
            runs << call(KorviService::Failure::Canned, body, accepted);
        return runs;
    }

    void report(const char* what, const QList<Run>& runs)
    {
        QList<qint64> ms;
        QList<qint64> peak;
        QList<qint64> gap;
        for (const Run& run : runs) {
            ms << run.ms;
            peak << run.peakMb;
            gap << run.gapMs;
        }
        qInfo("%s: answered after %lld ms (%s), peak +%lld MB (%s), longest loop wait %lld ms (%s), %lld runs", what,
            median(ms), qPrintable(range(ms)), median(peak), qPrintable(range(peak)), median(gap),
            qPrintable(range(gap)), qint64(runs.size()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        korvi = std::make_unique<KorviServiceFixture>();
        QVERIFY(korvi->start());
        // One call first, so that the network's own start-up is not measured.
        call(KorviService::Failure::None);
        qInfo("resident size before the calls: %lld MB", statusKb("VmRSS") / 1024);
    }

    void hugeAnswer()
    {
        QList<Run> runs;
        for (int i = 0; i < 5; ++i)
            runs << call(KorviService::Failure::Huge);
        report("256 MiB answer", runs);
    }

    void deepAnswer()
    {
        QList<Run> runs;
        for (int i = 0; i < 15; ++i)
            runs << call(KorviService::Failure::DeepNesting);
        report("200,000-deep answer", runs);
    }

    void manyAttributes()
    {
        QByteArray element = "<a";
        for (int i = 0; i < 40000; ++i)
            element += " a" + QByteArray::number(i) + "='1'";
        const QByteArray body = "<rsp status=\"ok\">" + element + "/></rsp>";
        QList<Run> runs;
        for (int i = 0; i < 15; ++i)
            runs << call(KorviService::Failure::Canned, body);
        report("40,000 attributes", runs);
    }

    // The heaviest replies the limits let through, of each kind of node, beside
    // the same reply one unit heavier, which is read and scanned but refused
    // before any tree is built: the floor. The projects document of 50,000
    // tasks is the largest real answer.
    void heaviestAccepted()
    {
        const qint64 weight = ApiRequest::maxReplyWeight - (1 + 2 + 6);
        QByteArray element = "<a";
        for (int i = 0; i < ApiRequest::maxReplyAttributes - 1; ++i)
            element += " a" + QByteArray::number(i) + "='1'";
        element += "/>";
        const struct
        {
            const char* what;
            QByteArray item;
            qint64 itemWeight;
        } kinds[] = {
            {"empty elements", "<a/>", 1},
            {"elements with text", "x<a/>", 2},
            {"comments", "<!---->", 1},
            {"elements of one attribute", "<a b='1'/>", 1 + 2 + 6},
            {"elements of 63 attributes", element, 1 + 6 + 2 * (ApiRequest::maxReplyAttributes - 1)},
        };
        for (const auto& kind : kinds) {
            const qint64 count = weight / kind.itemWeight;
            const QByteArray open = "<rsp status=\"ok\">";
            const QByteArray close = "</rsp>";
            report(qPrintable(QStringLiteral("%1 to the weight (%2 bytes)")
                                  .arg(QLatin1String(kind.what))
                                  .arg(open.size() + kind.item.size() * count + close.size())),
                calls(open + kind.item.repeated(count) + close, true));
            report(qPrintable(QStringLiteral("  floor: %1 past the weight, refused").arg(QLatin1String(kind.what))),
                calls(open + kind.item.repeated(count + 1) + close, false));
        }
        const QByteArray projects = TestSupport::largeProjectsDocument(500, 5, 20).toLatin1();
        report(qPrintable(QStringLiteral("projects document of 50,000 tasks (%1 bytes)").arg(projects.size())),
            calls(projects, true));
        // What the limits refused before any tree: the replies of 16 MiB.
        const QByteArray open = "<rsp status=\"ok\">";
        report("16 MiB of empty elements, refused",
            calls(open + QByteArray("<a/>").repeated((ApiRequest::maxReplyBytes - 32) / 4) + "</rsp>", false));
        report("16 MiB of elements of 63 attributes, refused",
            calls(open + element.repeated((ApiRequest::maxReplyBytes - 32) / element.size()) + "</rsp>", false));
    }

    void nestedProjectsTree()
    {
        // A project nested in tasks as deep as a reply may go, side by side to 20 KB; and the
        // same projects side by side at the top, which the tree shows.
        const QString open = QStringLiteral(
            "<project id=\"1\" name=\"A\"><client id=\"7\" name=\"C\"/><task_lists><task_list id=\"10\" name=\"L\">"
            "<tasks><task id=\"100\" name=\"T\" complete=\"0\">");
        const QString close = QStringLiteral("</task></tasks></task_list></task_lists></project>");
        // One level short of `open`, so that the inner projects' tasks stand at the deepest level.
        const QString openToTasks
            = QStringLiteral("<project id=\"3\" name=\"B\"><task_lists><task_list id=\"30\" name=\"M\"><tasks>");
        const QString closeFromTasks = QStringLiteral("</tasks></task_list></task_lists></project>");
        const QString inner = QStringLiteral(
            "<project id=\"2\" name=\"Inner\"><client id=\"8\" name=\"D\"/><task_lists><task_list id=\"20\" "
            "name=\"IL\"><tasks><task id=\"200\" name=\"IT\" complete=\"0\"/></tasks></task_list></task_lists>"
            "</project>");
        QString many;
        while (many.size() < qsizetype(20) * 1024)
            many += inner;
        const QList<QPair<const char*, QString>> documents = {
            {"20 KB of projects nested in tasks", open + openToTasks + many + closeFromTasks + close},
            {"20 KB of projects side by side", many},
        };
        for (const auto& document : documents) {
            const QString xml = QStringLiteral("<rsp status=\"ok\"><projects>") + document.second
                + QStringLiteral("</projects></rsp>");
            QList<qint64> ms;
            for (int i = 0; i < 15; ++i) {
                ProjectsTree tree;
                QElapsedTimer clock;
                clock.start();
                tree.initTree(xml);
                ms << clock.nsecsElapsed() / 1000;
            }
            qInfo("projects tree, %s (%lld bytes): built in %lld us (%s)", document.first, qint64(xml.size()),
                median(ms), qPrintable(range(ms)));
        }
    }
};

QTEST_MAIN(BenchHostileReplies)
#include "BenchHostileReplies.moc"
