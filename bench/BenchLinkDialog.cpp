// The link dialog on a projects document of 300 projects of 10 tasks each: opening it, and
// picking another project, which refills the task box; beside the parse of the whole
// document, which each pick would pay if it read the document again, and the floor, the
// same rows put into a box from a list. Main-thread CPU, medians and ranges.
//   QT_QPA_PLATFORM=offscreen build/bench/BenchLinkDialog [--runs N]
#include <QApplication>
#include <QComboBox>

#include <cstdio>
#include <ctime>
#include <functional>

#include "BenchFigures.h"
#include "ProjectsXml.h"
#include "service/LinkTimeDialog.h"
#include "service/ProjectChoice.h"

namespace {

double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double timedMs(const std::function<void()>& step)
{
    const double start = cpuMs();
    step();
    return cpuMs() - start;
}

void print(const char* label, const QList<double>& ms)
{
    const auto [low, high] = BenchFigures::range(ms);
    std::printf("%-58s median %7.2f ms  range %7.2f - %7.2f  (%lld runs)\n", label, BenchFigures::median(ms), low, high,
        static_cast<long long>(ms.size()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runsAt = int(arguments.indexOf(QStringLiteral("--runs")));
    const int runs = runsAt > 0 ? qMax(1, arguments.value(runsAt + 1).toInt()) : 30;
    const QString xml = TestSupport::largeProjectsDocument(300, 2, 5);
    std::printf("projects document: 300 projects, 3,000 tasks, %lld bytes\n", static_cast<long long>(xml.size()));

    QList<double> parse;
    QList<double> open;
    QList<double> pick;
    QList<double> floor;
    for (int i = 0; i < runs; ++i)
        parse << timedMs([&] { ProjectChoice::parse(xml); });
    for (int i = 0; i < qMax(3, runs / 5); ++i) {
        open << timedMs([&] {
            LinkTimeDialog dialog;
            dialog.populateData(xml);
            dialog.putData();
        });
    }

    LinkTimeDialog dialog;
    dialog.populateData(xml);
    dialog.putData();
    auto* projects = dialog.findChild<QComboBox*>(QStringLiteral("cbProjects"));
    auto* tasks = dialog.findChild<QComboBox*>(QStringLiteral("cbTasks"));
    QList<QPair<QString, int>> rows;
    for (int i = 0; i < runs; ++i) {
        // Projects from all over the document, as a user picks them.
        const int row = (i * 97 + 13) % projects->count();
        pick << timedMs([&] {
            projects->setCurrentIndex(row);
            Q_EMIT projects->activated(row);
        });
        rows.clear();
        for (int r = 0; r < tasks->count(); ++r)
            rows.append({tasks->itemData(r, Qt::ToolTipRole).toString(), tasks->itemData(r).toInt()});
        QComboBox box;
        floor << timedMs([&] {
            for (const auto& item : rows)
                box.addItem(item.first, item.second);
            box.setCurrentIndex(0);
            ProjectChoice::showFullNames(&box);
        });
    }
    std::printf("task box after the last pick: %d rows\n", tasks->count());
    print("parse of the whole document (each pick, when it re-read it)", parse);
    print("opening the dialog (projects and the first project's tasks)", open);
    print("picking another project (goal: under 10 ms)", pick);
    print("  floor: the same rows put into a box from a list", floor);
    return 0;
}
