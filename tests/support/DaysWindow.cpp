#include "DaysWindow.h"

#include <QTest>
#include <QTreeView>

#include "TestSupport.h"
#include "core/Paths.h"
#include "mainwindow/MainWindow.h"
#include "views/TreeModel.h"

namespace {

// One block of lines per row: the row's own line, then its children's blocks.
QStringList rowBlocks(const QTreeView* view, const QModelIndex& parent, qsizetype depth, bool byLabel)
{
    const QAbstractItemModel* model = view->model();
    QList<QStringList> blocks;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        QString line = QString(depth * 2, QLatin1Char(' ')) + index.data().toString() + QLatin1Char('|')
            + index.siblingAtColumn(1).data().toString();
        if (model->rowCount(index) > 0 && view->isExpanded(index)) {
            line += QLatin1Char('+');
        }
        blocks.append(QStringList {line} + rowBlocks(view, index, depth + 1, byLabel));
    }
    if (byLabel) {
        std::stable_sort(blocks.begin(), blocks.end(),
            [](const QStringList& a, const QStringList& b) { return a.first() < b.first(); });
    }
    QStringList lines;
    for (const QStringList& block : std::as_const(blocks)) {
        lines += block;
    }
    return lines;
}

} // namespace

DaysWindow::DaysWindow()
{
    if (!home.isValid()) {
        return;
    }
    data = TestSupport::useTemporaryHome(home);
    Paths::ensureDataDir();
    db = std::make_unique<EntriesDatabase>(Paths::databaseFile(), QStringLiteral("days-fixture"));
}

DaysWindow::~DaysWindow()
{
    close();
}

void DaysWindow::construct(const QVariantMap& settings)
{
    close();
    // The network start-up finds nobody on a closed loopback port and gives up at once.
    qputenv("KORVI_TEST_NETWORK_WAITS", "1,1");
    QVariantMap values {{QStringLiteral("Application/Started"), false},
        {QStringLiteral("API/Url"), QStringLiteral("http://127.0.0.1:9/")}, {QStringLiteral("API/SslEnabled"), false}};
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        values.insert(it.key(), it.value());
    }
    TestSupport::writeSettings(data, values);
    window = std::make_unique<MainWindow>();
}

bool DaysWindow::open(const QVariantMap& settings)
{
    construct(settings);
    return QTest::qWaitFor([this] { return unlinked() && linked(); }, 10000);
}

void DaysWindow::close()
{
    window.reset();
}

TreeModel* DaysWindow::unlinked() const
{
    auto* view = child<QTreeView>("appList");
    return view ? qobject_cast<TreeModel*>(view->model()) : nullptr;
}

TreeModel* DaysWindow::linked() const
{
    auto* view = child<QTreeView>("linkedEntries");
    return view ? qobject_cast<TreeModel*>(view->model()) : nullptr;
}

QStringList DaysWindow::rows(const QTreeView* view, bool byLabel)
{
    return view && view->model() ? rowBlocks(view, QModelIndex(), 0, byLabel) : QStringList();
}
