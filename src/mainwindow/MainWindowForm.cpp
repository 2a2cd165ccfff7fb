#include <QDockWidget>
#include <QMenu>

#include "MainWindow.h"
#include "ui_MainWindow.h"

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
}
