#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QLocale>
#include <QProgressBar>
#include <QSettings>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QWindowStateChangeEvent>

#include "app/StartupSteps.h"
#include "core/Keys.h"
#include "core/Registry.h"
#include "mainwindow/ClickableLabel.h"
#include "service/ApiRequest.h"
#include "service/ProjectsTree.h"
#include "service/ServiceChange.h"
#include "ui_MainWindow.h"
#include "views/CalendarWidget.h"
#include "views/EntriesList.h"
#include "views/TimeTree.h"

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
{
    ui->setupUi(this);
    StartupSteps::reached("form built");
    ui->calendar->setLocale(QLocale::system());
    installEventFilter(this);
    statusBar()->showMessage(tr("Loading..."));

    loginIndicator = new ClickableLabel(tr("Not signed in <img src=':/icons/res/offline.png'>"));
    loginIndicator->setTextFormat(Qt::RichText);
    statusBar()->addPermanentWidget(loginIndicator, 0);

    idle = false;
    initSettings();
    StartupSteps::reached("settings read");
    initDatabase();
    StartupSteps::reached("database open");
    createActions();
    initTrayIcon();

    setCentralWidget(ui->mainWidget);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    initDockedWidgets();
    ui->linkedEntries->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->projects->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->appList->setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("QMainWindow::separator { background: transparent; }"));
    ui->calendar->setFocus(Qt::OtherFocusReason);

    connectViews();

    progressBar = new QProgressBar(statusBar());
    progressBar->setTextVisible(false);
    progressBar->setStyleSheet(QStringLiteral("border: 0px;"));
    progressBar->setMaximumSize(250, 16);
    progressBar->hide();
    statusBar()->addWidget(progressBar, 0);

    setHeaderDate(ui->calendar->selectedDate());

    restoreWindowLayout();

    appTimer = new QTimer(this);
    connect(appTimer, &QTimer::timeout, this, &MainWindow::updateApps);

    recording = false;
    const bool started = iniSettings ? iniSettings->value(SettingsKey::Started, true).toBool() : true;
    ui->btnRecord->setChecked(started);

    QTimer::singleShot(0, this, &MainWindow::onInitialUpdate);
    constructed = true;
    StartupSteps::reached("window made");
}

void MainWindow::connectViews()
{
    connect(ui->calendar, &QCalendarWidget::activated, this, &MainWindow::onCalendarDateChanged);
    connect(ui->calendar, &QCalendarWidget::selectionChanged, this, &MainWindow::onCalendarSelectionChanged);
    // The calendar holds the marks of the page it shows.
    connect(ui->calendar, &QCalendarWidget::currentPageChanged, this, &MainWindow::initCalendarDaysWithEntries);
    connect(ui->projects, &ProjectsTree::signalConnectEntriesWithTask, this, &MainWindow::connectEntriesWithTask);
    connect(ui->appList, &TimeTree::signalConnectEntriesWithTask, this, &MainWindow::connectEntriesWithTask);
    connect(ui->appList, &TimeTree::signalClearUnconfirmedBooking, this, &MainWindow::clearUnconfirmedBooking);
    connect(ui->linkedEntries, &EntriesList::signalUnlinkEntries, this, &MainWindow::unlinkEntries);
    connect(ui->editFilter, &QLineEdit::returnPressed, this, &MainWindow::filterApply);
    connect(ui->editFilterProjects, &QLineEdit::returnPressed, this, &MainWindow::filterProjectsApply);
    connect(ui->projects->refreshAction, &QAction::triggered, this, &MainWindow::on_action_RefreshProjects_triggered);
    connect(&filterTimer, &QTimer::timeout, this, &MainWindow::onFilterTimer);
    connect(&filterProjectsTimer, &QTimer::timeout, this, &MainWindow::onFilterProjectsTimer);
}

MainWindow::~MainWindow()
{
    // Every way the program ends passes here; the last period must not be lost.
    saveBeforeEnd();
    if (db.isValid()) {
        db.close();
        // The connection can only go once no handle on it is left.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
}

void MainWindow::onInitialUpdate()
{
    initHideUnder();
    initGroupByHour();
    initCalendarDaysWithEntries();
    statusBar()->showMessage(tr("Loading entries..."));
    initEntriesTree();
    ui->appList->adjustColumnWidth();
    statusBar()->showMessage(tr("Loading linked entries..."));
    initLinkedEntriesList();
    ui->linkedEntries->adjustColumnWidth();
    StartupSteps::reached("entries shown");
    tellUnconfirmedBookings();
    statusBar()->showMessage(tr("Initializing network..."));
    initNetwork();
    StartupSteps::reached("network started");
    if (online) {
        initLogin();
        statusBar()->showMessage(tr("Ready"));
    }
    connect(loginIndicator, &ClickableLabel::doubleClicked, this, &MainWindow::onStatusLoginIndicatorDblClicked);
}

void MainWindow::on_actionExit_triggered()
{
    if (waitForServiceChanges())
        return;
    saveBeforeEnd();
    close();
    QCoreApplication::quit();
}

bool MainWindow::waitForServiceChanges()
{
    if (!ServiceChange::running()) {
        ServiceChange::beginEnding(this);
        return false;
    }
    if (ServiceChange::waiting())
        return true;
    // With every answer in, only a box held the change; the end closes it and goes on at once.
    const bool awaiting = ApiRequest::awaitingAnswer();
    qDebug() << "exit waits for the change at Korvi to end; an answer is awaited:" << awaiting;
    if (awaiting) {
        statusBar()->showMessage(ServiceChange::waitingText(), 0);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ServiceChange::endAfterwards(this, [this, awaiting] {
        if (awaiting)
            QApplication::restoreOverrideCursor();
        on_actionExit_triggered();
    });
    return true;
}

bool MainWindow::trayPresent() const
{
    return trayIcon && QSystemTrayIcon::isSystemTrayAvailable() && trayIcon->isVisible();
}

void MainWindow::hideProgram()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // The tray icon's own window sits in the tray host, outside the window
        // manager; hiding it would take away the one way back.
        if (window->isVisible() && !window->windowFlags().testFlag(Qt::BypassWindowManagerHint)) {
            window->hide();
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!constructed) {
        // A close asked for during construction: nothing of this window is worth keeping.
        event->accept();
        return;
    }
    const bool ends = !trayPresent() || !Registry::instance()->values[RegistryKey::CloseToTray].toBool();
    if (ends && waitForServiceChanges()) {
        // Ends as "Exit" does once the service has answered.
        event->ignore();
        return;
    }
    cleanup();
    if (ends) {
        QMainWindow::closeEvent(event);
        // This close ends the program. Qt's own last-window rule cannot be left to
        // do it: the tray icon's window counts as open, and without a tray the
        // program could not be reached again.
        QCoreApplication::quit();
        return;
    }
    if (event->spontaneous()) {
        hideProgram();
        event->ignore();
        return;
    }
    hide();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    } else if (event->type() == QEvent::WindowStateChange && isMinimized() && event->spontaneous()
        && Registry::instance()->values[RegistryKey::MinimizeToTray].toBool() && trayPresent()) {
        // Without a tray a hidden window could not be brought back, so it only minimises.
        hideProgram();
        event->ignore();
        return;
    }
    QMainWindow::changeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    Q_UNUSED(watched)
    // Status tips of menus and widgets must not replace the status message.
    return event->type() == QEvent::StatusTip;
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    QMainWindow::keyPressEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}
