#pragma once

#include <QDate>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSslError>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <optional>

#include "core/AppStruct.h"
#include "core/CredentialStore.h"
#include "core/DatabaseFailure.h"
#include "core/DatabaseFile.h"
#include "core/WallClock.h"
#include "recording/RecordedPeriod.h"
#include "recording/Sampler.h"
#include "service/EntryLinker.h"

class ClickableLabel;
class QDomElement;
class QAction;
class QMenu;
class QProgressBar;
class QSettings;
class Ui_MainWindow;

// The main window and the program's one controller. Its operations are defined
// in files by concern: the frame here, settings, tray, database and form in
// mainwindow/, sampling in recording/, days and filters in views/, network and
// linking in service/, rules in rules/.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Pure address rule, so it needs no window.
    static QString getApiBaseUrl(const QString& url, bool sslEnabled);

    // Rule store, on the default database connection; they need no window.
    static int addDbRule(const QString& name, const QList<int>& apps, const QString& title_rule, const QString& title,
        const QString& date_rule, const QDate& date_from, const QDate& date_to, int project_id, int task_id);
    static QList<QVariant> readDbRules();
    static QMap<QString, QVariant> readDbRule(int rule_id);
    static int duplicateDbRule(int rule_id);
    static void updateDbRule(int rule_id, const QString& name, const QList<int>& apps, const QString& title_rule,
        const QString& title, const QString& date_rule, const QDate& date_from, const QDate& date_to, int project_id,
        int task_id);
    static void removeDbRule(int rule_id);
    static void activateDbRule(int rule_id, bool active);
    static void moveDbRule(int rule_id, int delta_pos);
    // Whether a rule covers the entries of one application and title on one day.
    static bool ruleApplies(
        const QMap<QString, QVariant>& rule, const QString& title, QString appId, const QDateTime& moment);

    // Applies the active rules to the unlinked entries of a range of days.
    void applyRules(const QDate& from, const QDate& to);
    // Runs the rules list with the rule `rule_id` current (0: the first one).
    void showRulesDialog(int rule_id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    // Frame
    void onInitialUpdate();
    void on_actionExit_triggered();

    // Sampling
    void updateApps();
    void on_btnRecord_toggled(bool checked);
    void onStart();
    void onStop();

    // Tray
    void updateTrayIcon();
    void onTrayMenuShow();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);

    // Settings dialog
    void onTrayMenuOptions();
    void on_action_Settings_triggered();

    // About, help and updates
    void on_action_About_Korvi_triggered();
    void on_actionCheck_for_Updates_triggered();
    void on_action_Help_Topics_triggered();

    // Days, filters and view options
    void onCalendarDateChanged(const QDate& date);
    void onCalendarSelectionChanged();
    void filterApply();
    void filterProjectsApply();
    void onFilterTimer();
    void onFilterProjectsTimer();
    void on_editFilter_textChanged(const QString& text);
    void on_btnSyncFilters_toggled(bool checked);
    void on_checkGroupByHour_clicked(bool checked);
    void on_cbHideUnder_activated(int index);
    void on_btToday_clicked();
    void on_action_Timestamps_triggered();
    void on_action_Ignored_Applications_triggered();
    void initCalendarDaysWithEntries();

    // Network, sign-in and linking
    void on_editFilterProjects_textChanged(const QString& text);
    void on_action_RefreshProjects_triggered();
    void on_actionLogin_triggered();
    void on_actionLogout_triggered();
    void onStatusLoginIndicatorDblClicked();
    void onStatusbarUpdateTimer();
    // Never connected: web calls report their own failures.
    void onNetworkError(QNetworkReply::NetworkError code);
    void onNetworkSslError(const QList<QSslError>& errors);
    void replyFinished(QNetworkReply* reply);
    // Whether the entries are booked, for the view that handed them over.
    bool connectEntriesWithTask(const QStringList& entries, const QString& taskId, const QString& notes);
    // True when the entries are booked; a failure has been shown to the user.
    bool _connectEntriesWithTask(
        const QStringList& entries, const QString& taskId, const QString& notes, bool addToLinked);
    // The same, with what came of it for a caller that reports a whole run; nothing when every
    // row is still being recorded, so nothing was tried.
    std::optional<EntryLinker::Booking> bookEntries(
        const QStringList& entries, const QString& taskId, const QString& notes, bool rebookUnconfirmed = false);
    // The ids whose link is gone now, for the view that handed them over.
    QStringList unlinkEntries(const QStringList& entries);
    // The user's word that the time of these rows is not at Korvi, after a booking without a readable answer.
    void clearUnconfirmedBooking(const QStringList& entries);

    // Rules
    void on_btnApplyRules_clicked();
    void on_action_Apply_Rules_triggered();
    void on_actionApply_Rules_For_Date_Range_triggered();
    void on_actionView_Rules_triggered();
    void on_action_Add_Rule_triggered();
    void onAddRuleDialog();
    void onEditRuleDialog(int ruleId);
    void onRemoveRule(int ruleId);
    void onActivateRule(int ruleId, bool active);
    void onMoveRule(int ruleId, int step);
    void onDuplicateRule(int ruleId);
    void onApplyRules();
    void onCreateRuleFromEntry(int appId, const QString& title);
    void onCreateRuleFromApp(int appId);

private:
    // Settings file
    void initSettings();
    void cleanup();

    // Database
    void initDatabase();
    // Opens the connection on `path` with the schema complete and a write known to work;
    // false, with what went wrong in `failure` and the connection closed, when it fails.
    bool openDatabaseFile(const QString& path, QString& failure);
    // Creates what is missing of the schema and checks that a write can succeed; the
    // driver's words when something fails.
    QString prepareDatabase();
    // The application's row, added when it is not there yet; 0 on failure.
    int appIdOf(const AppStruct& app);
    int findDbApp(AppStruct app);
    int addDbApp(AppStruct app);
    int addDbEntry(const QDateTime& start, const QDateTime& end, AppStruct app, int appId);
    // Before a write: when the file was deleted or replaced meanwhile, the connection moves to a
    // new file in its place or, beside a replaced one, to a recovery file; false when it cannot.
    bool ensureDatabaseFile();
    // Closes the connection (without a checkpoint when its file is lost) and opens `path`; the
    // waiting periods are then written there. False, with nothing open, when it cannot.
    bool moveToDatabase(const QString& path, bool lost);
    qint64 highestEntryId() const;
    void continueEntryIds(qint64 lastId);
    // Drops the rows of the open and the waiting periods from them: they were in the file left behind.
    void forgetStoredRows();
    void tellDatabaseMoved(DatabaseFile::State state, const QString& lost, const QString& now);
    // Where the program ends: writes what the database does not take to a new recovery
    // file, or lists it in the log when that fails too.
    void saveToRecoveryFile();
    // Brings the period's rows to its start and end in one transaction; `dropped` gets the rows
    // deleted because the period no longer covers them. False, with nothing changed, on failure.
    bool storeDbPeriod(RecordedPeriod& period, QList<RecordedPeriod::StoredRow>* dropped);
    // Brings the first rows to the pieces of time wanted and adds the rest; `rows` gets them. False on
    // the first write that fails.
    bool writePeriodRows(
        const RecordedPeriod& period, const QList<WallClock::Row>& wanted, QList<RecordedPeriod::StoredRow>& rows);

    // Sampling
    AppStruct getForegroundApp();
    void startStopRecording(bool on);
    // Writes a finished period and shows it in the unlinked tree once it is stored.
    void recordPeriod(const QDateTime& start, const QDateTime& end, const AppStruct& app, bool mayBecomeAway = false);
    // Cuts the periods written since away time began back to `from`, removing those that start there or later.
    void takeBackAwayTime(const QDateTime& from);
    // Forgets the written periods that away time can no longer reach: those ending by `reach`, all when invalid.
    void keepRecentAfter(const QDateTime& reach);
    // Writes the open period up to now and closes it: at a pause and where the program ends.
    void flushOpenPeriod();
    // Writes the open period and whatever still waits, where the program ends.
    void saveBeforeEnd();
    // Writes the periods kept since a failed write, oldest first; false when one still fails.
    bool writeUnsavedPeriods();
    // Stores the open period up to now once it has lasted a while, and again every while after.
    void checkpointOpenPeriod();
    // Stores a period's rows and shows in the unlinked tree what changed; false when it failed.
    bool storePeriod(RecordedPeriod& period);
    // Tells of a failed write once, until a write succeeds again.
    void reportWrite(bool ok);
    // The rows that are still to change: the open period's and those waiting for a write.
    QStringList rowsStillRecording() const;
    // Puts the open period's rows back into the unlinked tree where a view took them out with
    // the rows booked beside them.
    void refileOpenPeriod();

    // Linking
    // The unlinked tree shows the marks of bookings without a readable answer as they stand.
    void showUnconfirmedBookings();
    // Tells of such bookings that nobody was told of, as when the program was ending.
    void tellUnconfirmedBookings();

    // Tray
    void createActions();
    void initTrayIcon();

    // Form
    void initDockedWidgets();
    // The calendar, the views, the filter fields and their timers to the window's slots.
    void connectViews();
    // The saved layout and geometry, with the window fitted to the screen it opens on.
    void restoreWindowLayout();

    // Days and view options
    void setHeaderDate(const QDate& date);
    void setCalendarDate(const QDate& date);
    QDate getCalendarDate() const;
    void initHideUnder();
    void initGroupByHour();
    void initEntriesTree();
    void initLinkedEntriesList();

    // Network and sign-in
    void initNetwork();
    void networkTest();
    void initLogin();
    void login();
    void logout();
    bool apiLogin(const QString& username, const QString& password, QString& token, QMap<QString, QVariant>& userInfo,
        QString& errorText);
    bool checkToken(const QString& token, QMap<QString, QVariant>& userInfo);
    bool apiLogout(const QString& token);
    // Takes the API key and the user of a sign-in or session reply and shows the user in the status bar.
    void takeSignedInUser(const QDomElement& root, QMap<QString, QVariant>& userInfo);
    void initProjectsTree();

    // True when a change at the service is under way: the program then ends as
    // "Exit" does once it is done, and says so meanwhile.
    bool waitForServiceChanges();
    // True when the tray icon really sits in a tray. Qt on X11 reports the icon
    // visible even with no tray host, which would strand a hidden window.
    bool trayPresent() const;
    // Hides every top-level window of the program; the tray brings the main one back.
    void hideProgram();

    std::unique_ptr<Ui_MainWindow> ui;
    QSqlDatabase db;
    QTimer* appTimer = nullptr;
    QSettings* iniSettings = nullptr;
    QProgressBar* progressBar = nullptr;
    ClickableLabel* loginIndicator = nullptr;
    QMap<QString, QIcon> iconCache;
    QDateTime periodStart;
    AppStruct currentApp;
    bool recording = false;
    bool idle = false;
    Sampler::Trail samplingTrail;
    QAction* exitAction = nullptr;
    QAction* showAction = nullptr;
    QAction* settingsAction = nullptr;
    QAction* startAction = nullptr;
    QAction* pauseAction = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    QMenu* trayMenu = nullptr;
    QIcon pausedIcon;
    QList<QIcon> frames;
    int frameIndex = 0;
    QTimer* trayTimer = nullptr;
    // Set for the whole of a rules run: a second run would book the same entries again.
    bool applyingRules = false;
    bool loggedIn = false;
    bool online = false;
    QDateTime reconnectTime;
    // The user whose projects the stored projects document lists.
    QString projectsUserId;
    QTimer filterTimer;
    QTimer filterProjectsTimer;

    // Password and session token; they never go into the settings file.
    CredentialStore credentialStore;

    // Periods that could not be written yet, oldest first, and whether the user
    // has been told since the last write that succeeded.
    QList<RecordedPeriod> unsavedPeriods;
    bool unsavedReported = false;
    // Periods stored since the last input, with their rows: away time may still take them back.
    QList<RecordedPeriod> recentPeriods;
    // The open period's rows, and when they were last written or tried.
    RecordedPeriod openPeriod;
    QDateTime lastCheckpoint;
    // What made the last lookup, insert or write of recorded time fail.
    DatabaseFailure lastDbError;
    // The file the connection is on, to tell when it is deleted or replaced.
    DatabaseFile dbFile;
    // Set where the program ends: from then on a loss of the file is told in the log, as a box would hold the end.
    bool endingWrites = false;

    // Set when the constructor has finished: a window closed before that (a
    // database that cannot be opened) must not write its half-built state back.
    bool constructed = false;
};
