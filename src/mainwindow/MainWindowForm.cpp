#include <QDockWidget>
#include <QMenu>
#include <QSettings>

#include "MainWindow.h"
#include "core/Keys.h"
#include "mainwindow/ColumnFit.h"
#include "mainwindow/ScreenFit.h"
#include "ui_MainWindow.h"
#include "views/EntriesList.h"
#include "views/TimeTree.h"

namespace {

// A dock fixed to its own side: no title bar, so it can be neither moved nor floated.
QDockWidget* addFixedDock(QMainWindow* window, const QString& name, Qt::DockWidgetArea area, QWidget* panel)
{
    auto* dock = new QDockWidget(name, window);
    dock->setObjectName(name);
    dock->setAllowedAreas(area);
    dock->setFeatures(QDockWidget::DockWidgetClosable);
    dock->setTitleBarWidget(new QWidget(window));
    dock->setWidget(panel);
    window->addDockWidget(area, dock);
    return dock;
}

} // namespace

void MainWindow::initDockedWidgets()
{
    addFixedDock(this, QStringLiteral("Left"), Qt::LeftDockWidgetArea, ui->widgetLeft);
    addFixedDock(this, QStringLiteral("Right"), Qt::RightDockWidgetArea, ui->widgetFilterRBox);
    QDockWidget* bottom = addFixedDock(this, QStringLiteral("Bottom"), Qt::BottomDockWidgetArea, ui->linkedEntries);

    QAction* toggle = bottom->toggleViewAction();
    toggle->setText(tr("Linked &Entries"));
    ui->menu_View->addAction(toggle);

    // On a narrow window the names give way first, so the times stay in view.
    new ColumnFit(ui->appList);
    new ColumnFit(ui->linkedEntries);
}

void MainWindow::restoreWindowLayout()
{
    if (iniSettings) {
        restoreState(iniSettings->value(SettingsKey::WindowState).toByteArray(), 0);
        restoreGeometry(iniSettings->value(SettingsKey::WindowGeometry).toByteArray());
    }
    // The form's size, or one saved on a larger screen, would run off a small one.
    const int wanted = width();
    ScreenFit::fit(this);
    if (width() < wanted) {
        // The side panels give the day's entries all the room they can spare.
        QList<QDockWidget*> sides;
        QList<int> widths;
        for (const QString& name : {QStringLiteral("Left"), QStringLiteral("Right")}) {
            if (auto* dock = findChild<QDockWidget*>(name, Qt::FindDirectChildrenOnly)) {
                sides << dock;
                widths << dock->minimumSizeHint().width();
            }
        }
        resizeDocks(sides, widths, Qt::Horizontal);
    }
}
