#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCharFormat>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <ctime>
#include <memory>

#include "DaysWindow.h"
#include "MessageCapture.h"
#include "ModalAnswerer.h"
#include "core/Registry.h"
#include "mainwindow/LineEdit.h"
#include "service/ProjectsTree.h"
#include "views/CalendarWidget.h"
#include "views/IgnoredAppsDialog.h"
#include "views/ListItemDelegate.h"
#include "views/TimestampsDialog.h"
#include "views/TreeModel.h"

// The main window's day views: how they open, how the day, the threshold and
// the grouping change them, the calendar marks, the filters and the exclusions.
class TestMainWindowDays : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DaysWindow> rig;
    QDate today;
    QTemporaryDir apps;
    QString excludable;

    static QString at(const QDate& day, const char* time) { return day.toString(Qt::ISODate) + ' ' + time; }

    QTreeView* appList() const { return rig->child<QTreeView>("appList"); }
    QTreeView* linkedEntries() const { return rig->child<QTreeView>("linkedEntries"); }
    CalendarWidget* calendar() const { return rig->child<CalendarWidget>("calendar"); }
    QString label(const char* name) const { return rig->child<QLabel>(name)->text(); }
    int count(const MessageCapture& messages, const QString& text) const
    {
        return int(messages.messages().count(text));
    }
    bool marked(const QDate& day) const
    {
        const QTextCharFormat format = calendar()->dateTextFormat(day);
        return format.fontWeight() == QFont::Black && format.fontUnderline();
    }

    void fill()
    {
        EntriesDatabase& db = *rig->db;
        const int editor = db.addApp(QStringLiteral("/usr/bin/editor"), QStringLiteral("Editor"));
        const int browser = db.addApp(QStringLiteral("/usr/bin/browser"), QStringLiteral("Browser"));
        const int excluded = db.addApp(excludable, QStringLiteral("Tool"));
        const int upper = db.addApp(QStringLiteral("/opt/Case"), QStringLiteral("Case"));
        db.addEntry(editor, "notes.txt", at(today, "09:00:00"), at(today, "09:10:00"));
        db.addEntry(editor, "main.cpp", at(today, "09:30:00"), at(today, "09:30:40"));
        db.addEntry(browser, "News", at(today, "10:00:00"), at(today, "10:20:00"));
        db.addEntry(browser, "Mail", at(today, "10:30:00"), at(today, "10:30:20"));
        db.addEntry(editor, "notes.txt", at(today, "11:00:00"), at(today, "11:05:00"));
        db.addEntry(excluded, "tool window", at(today, "12:00:00"), at(today, "12:01:00"));
        db.addEntry(editor, "plan.txt", at(today, "13:00:00"), at(today, "13:30:00"), 5);
        db.addEntry(browser, "Wiki", at(today, "14:00:00"), at(today, "14:10:00"), 5);
        db.addEntry(editor, "old.txt", at(today.addDays(-1), "08:00:00"), at(today.addDays(-1), "08:01:00"));
        db.addEntry(editor, "booked", at(today.addDays(-2), "08:00:00"), at(today.addDays(-2), "09:00:00"), 6);
        db.addEntry(excluded, "tool only", at(today.addDays(-3), "08:00:00"), at(today.addDays(-3), "08:10:00"));
        db.addEntry(upper, "other case", at(today.addDays(-4), "08:00:00"), at(today.addDays(-4), "08:10:00"));
        db.addEntry(editor, "late", at(today.addDays(-6), "23:50:00"), at(today.addDays(-5), "00:10:00"));
    }

    // Unless a test says otherwise, the tool is excluded.
    bool open(QVariantMap settings = QVariantMap())
    {
        if (!settings.contains(QStringLiteral("Application/Ignored"))) {
            settings.insert(QStringLiteral("Application/Ignored"), QStringList {excludable});
        }
        return rig->open(settings);
    }

    // Today after a reload, siblings by label.
    const QStringList todayByLabel {
        "Browser|20 m 20 s+",
        "  Mail|20 s",
        "  News|20 m 0 s",
        "Editor|15 m 40 s+",
        "  main.cpp|40 s",
        "  notes.txt|15 m 0 s",
    };

    const QStringList todayRows {
        "Browser|20 m 20 s+",
        "  News|20 m 0 s",
        "  Mail|20 s",
        "Editor|15 m 40 s+",
        "  notes.txt|15 m 0 s",
        "  main.cpp|40 s",
    };

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
        QVERIFY(apps.isValid());
        excludable = apps.filePath(QStringLiteral("tool"));
        QFile file(excludable);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void init()
    {
        today = QDate::currentDate();
        Registry::instance()->values.clear();
        rig = std::make_unique<DaysWindow>();
        QVERIFY(rig->isValid());
        fill();
    }

    void cleanup() { rig.reset(); }

    void treesOpenOnToday()
    {
        QVERIFY(open({{"Application/Ignored", QStringList {excludable, "/opt/case"}}}));
        QCOMPARE(DaysWindow::rows(appList()), todayRows);
        QCOMPARE(DaysWindow::rows(linkedEntries()),
            QStringList({
                "Project 105|40 m 0 s+",
                "  List 205|40 m 0 s+",
                "    Task 5|40 m 0 s+",
                "      Editor|30 m 0 s",
                "        plan.txt|30 m 0 s",
                "      Browser|10 m 0 s",
                "        Wiki|10 m 0 s",
            }));
        QCOMPARE(label("labelTotalTime"), QStringLiteral("36 m 0 s"));
        QCOMPARE(label("labelTotalLinkedTime"), QStringLiteral("40 m 0 s"));

        for (QTreeView* view : {appList(), linkedEntries()}) {
            QHeaderView* header = view->header();
            QCOMPARE(header->sortIndicatorSection(), 1);
            QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
            QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
            QCOMPARE(header->sectionResizeMode(2), QHeaderView::Interactive);
            QCOMPARE(header->sectionResizeMode(3), QHeaderView::Stretch);
            QCOMPARE(header->sectionSize(0), 400);
            // The views' own width step follows and wins over 70 and 100, but
            // a day's longest time still fits, whatever the font.
            const int fit = view->fontMetrics().horizontalAdvance(QStringLiteral("00 h 00 m 00 s"));
            QVERIFY(header->minimumSectionSize() > fit);
            QCOMPARE(header->sectionSize(1), qMax(80, header->minimumSectionSize()));
            QCOMPARE(header->sectionSize(2), qMax(120, header->minimumSectionSize()));
            QVERIFY(qobject_cast<ListItemDelegate*>(view->itemDelegateForColumn(2)));
            QVERIFY(!qobject_cast<ListItemDelegate*>(view->itemDelegateForColumn(0)));
            // The view owns both, so that they go with the window.
            QCOMPARE(view->itemDelegateForColumn(2)->parent(), view);
            QCOMPARE(view->model()->parent(), view);
        }
        QCOMPARE(rig->unlinked()->getDisplayedDate(), today);
        QCOMPARE(rig->linked()->getDisplayedDate(), today);
    }

    void emptyDayShowsOnlyHeaders()
    {
        QVERIFY(rig->db->exec(QStringLiteral("DELETE FROM entries")));
        QVERIFY(open());
        QVERIFY(DaysWindow::rows(appList()).isEmpty());
        QVERIFY(DaysWindow::rows(linkedEntries()).isEmpty());
        QCOMPARE(appList()->model()->headerData(0, Qt::Horizontal).toString(),
            QStringLiteral("Entries not linked with Korvi"));
        QCOMPARE(linkedEntries()->model()->headerData(0, Qt::Horizontal).toString(),
            QStringLiteral("Entries linked with Korvi"));
        QCOMPARE(label("labelTotalTime"), QStringLiteral("0 s"));
        QCOMPARE(label("labelTotalLinkedTime"), QStringLiteral("0 s"));
    }

    void storedOptionsShapeTheFirstLoad_data()
    {
        QTest::addColumn<QVariant>("hideUnder");
        QTest::addColumn<bool>("groupByHour");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("topRows");
        QTest::newRow("threshold of a minute") << QVariant(60) << false << 3 << QStringList {"Browser", "Editor"};
        QTest::newRow("no such choice") << QVariant(45) << false << -1 << QStringList {"Browser", "Editor"};
        QTest::newRow("grouped by hour") << QVariant(0) << true << 0
                                         << QStringList {"10:00 - 11:00", "9:00 - 10:00", "11:00 - 12:00"};
    }

    void storedOptionsShapeTheFirstLoad()
    {
        QFETCH(QVariant, hideUnder);
        QFETCH(bool, groupByHour);
        QFETCH(int, current);
        QFETCH(QStringList, topRows);
        QVERIFY(open({{"Application/HideUnder", hideUnder}, {"Application/GroupByHour", groupByHour},
            {"Application/Ignored", QStringList {excludable}}}));
        auto* box = rig->child<QComboBox>("cbHideUnder");
        QCOMPARE(box->count(), 6);
        QCOMPARE(box->itemText(3), QStringLiteral("1 minute"));
        QCOMPARE(box->itemData(5).toInt(), 600);
        QCOMPARE(box->currentIndex(), current);
        QCOMPARE(rig->child<QCheckBox>("checkGroupByHour")->isChecked(), groupByHour);
        QCOMPARE(rig->unlinked()->hideUnder, current < 0 ? 0 : hideUnder.toInt());

        QStringList top;
        for (const QString& row : DaysWindow::rows(appList())) {
            if (!row.startsWith(QLatin1Char(' '))) {
                top << row.section(QLatin1Char('|'), 0, 0);
            }
        }
        QCOMPARE(top, topRows);
        if (hideUnder.toInt() == 60) {
            QCOMPARE(label("labelTotalTime"), QStringLiteral("35 m 0 s"));
        }
        // Hour rows never reach the linked list; every unlinked row starts expanded.
        QCOMPARE(DaysWindow::rows(linkedEntries()).value(0), QStringLiteral("Project 105|40 m 0 s+"));
        for (const QString& row : DaysWindow::rows(appList())) {
            // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result): two or four blanks.
            QVERIFY2(row.endsWith(QLatin1Char('+')) || row.count(QLatin1Char(' ')) >= 2 * (groupByHour ? 2 : 1),
                qPrintable(row));
        }
    }

    void headerFollowsTheDay()
    {
        QVERIFY(open());
        auto* header = rig->child<QLabel>("headerBar");
        auto* todayButton = rig->child<QPushButton>("btToday");
        QCOMPARE(header->text(), QLocale::system().toString(today, QLocale::LongFormat));
        QVERIFY(todayButton->isHidden());

        const QDate yesterday = today.addDays(-1);
        calendar()->setSelectedDate(yesterday);
        QCOMPARE(header->text(), QLocale::system().toString(yesterday, QLocale::LongFormat));
        QVERIFY(!todayButton->isHidden());
        QCOMPARE(rig->unlinked()->getDisplayedDate(), yesterday);
        QCOMPARE(rig->linked()->getDisplayedDate(), yesterday);
        QCOMPARE(DaysWindow::rows(appList()), QStringList({"Editor|1 m 0 s+", "  old.txt|1 m 0 s"}));
        QCOMPARE(label("labelTotalTime"), QStringLiteral("1 m 0 s"));
        QCOMPARE(label("labelTotalLinkedTime"), QStringLiteral("0 s"));

        todayButton->click();
        QCOMPARE(calendar()->selectedDate(), today);
        QVERIFY(todayButton->isHidden());
        QCOMPARE(DaysWindow::rows(appList(), true), todayByLabel);
    }

    void activatingTheShownDayLoadsItAgain()
    {
        QVERIFY(open());
        QSignalSpy resets(rig->unlinked(), &QAbstractItemModel::rowsRemoved);
        emit calendar()->activated(today);
        QVERIFY(resets.count() >= 1);
        QCOMPARE(DaysWindow::rows(appList(), true), todayByLabel);
    }

    void thresholdChoiceReloadsBothViews()
    {
        QVERIFY(open());
        auto* box = rig->child<QComboBox>("cbHideUnder");
        QSignalSpy linkedResets(rig->linked(), &QAbstractItemModel::rowsRemoved);
        QVERIFY(QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 4)));
        QCOMPARE(Registry::instance()->values.value("HideUnder"), QVariant(300));
        QCOMPARE(rig->unlinked()->hideUnder, 300);
        QCOMPARE(rig->linked()->hideUnder, 300);
        QCOMPARE(DaysWindow::rows(appList(), true),
            QStringList({"Browser|20 m 0 s+", "  News|20 m 0 s", "Editor|15 m 0 s+", "  notes.txt|15 m 0 s"}));
        QCOMPARE(linkedResets.count(), 1);
        QVERIFY(DaysWindow::rows(linkedEntries()).contains(QStringLiteral("      Editor|30 m 0 s")));
        QVERIFY(DaysWindow::rows(linkedEntries()).contains(QStringLiteral("    Task 5|40 m 0 s+")));
    }

    void groupingReloadsOnlyTheUnlinkedTree()
    {
        QVERIFY(open());
        linkedEntries()->expandAll();
        QSignalSpy linkedResets(rig->linked(), &QAbstractItemModel::rowsRemoved);
        auto* box = rig->child<QCheckBox>("checkGroupByHour");
        box->click();
        QVERIFY(rig->unlinked()->groupByHour);
        QCOMPARE(Registry::instance()->values.value("GroupByHour"), QVariant(true));
        QCOMPARE(DaysWindow::rows(appList(), true).value(0), QStringLiteral("10:00 - 11:00|20 m 20 s+"));
        QCOMPARE(linkedResets.count(), 0);
        QCOMPARE(DaysWindow::rows(linkedEntries()).value(3), QStringLiteral("      Editor|30 m 0 s+"));
        box->click();
        QCOMPARE(DaysWindow::rows(appList(), true), todayByLabel);
    }

    void handlersBeforeTheTreesDoNothing()
    {
        // The start-up step has not run yet: the views have no models.
        rig->construct();
        QVERIFY(!rig->unlinked());
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "on_checkGroupByHour_clicked", Q_ARG(bool, true)));
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "filterApply"));
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "onCalendarDateChanged", Q_ARG(QDate, today)));
        QTest::keyClick(rig->child<LineEdit>("editFilter"), Qt::Key_Return);
        QVERIFY(!Registry::instance()->values.value("GroupByHour").toBool());
    }

    void marksDaysWithUnbookedTime()
    {
        QVERIFY(open({{"Application/Ignored", QStringList {excludable, "/opt/case"}}}));
        QVERIFY(marked(today));
        QVERIFY(marked(today.addDays(-1)));
        QVERIFY(!marked(today.addDays(-2))); // all booked
        QVERIFY(!marked(today.addDays(-3))); // only an excluded application
        QVERIFY(marked(today.addDays(-4))); // the exclusion differs in case
        QVERIFY(!marked(today.addDays(-5))); // only the end of a period
        QVERIFY(marked(today.addDays(-6)));
        QVERIFY(!marked(today.addDays(1)));
        // Nothing else of the face is touched.
        const QTextCharFormat format = calendar()->dateTextFormat(today);
        QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(!format.hasProperty(QTextFormat::BackgroundBrush));
    }

    void marksFollowThePage()
    {
        QVERIFY(open());
        const QDate first(today.year(), today.month(), 1);
        // The page shows the last days of the month before.
        QVERIFY(marked(today.addDays(-6)));
        const QDate earlier = first.addMonths(-3).addDays(9);
        QVERIFY(!marked(earlier));
        // Recorded while another page is shown, booked, and of an excluded application.
        EntriesDatabase& db = *rig->db;
        const int editor = db.addApp(QStringLiteral("/usr/bin/editor"), QStringLiteral("Editor"));
        const int excluded = db.addApp(excludable, QStringLiteral("Tool"));
        db.addEntry(editor, "then", at(earlier, "08:00:00"), at(earlier, "08:10:00"));
        db.addEntry(editor, "booked then", at(earlier.addDays(1), "08:00:00"), at(earlier.addDays(1), "09:00:00"), 6);
        db.addEntry(excluded, "tool then", at(earlier.addDays(2), "08:00:00"), at(earlier.addDays(2), "08:10:00"));
        calendar()->setCurrentPage(earlier.year(), earlier.month());
        QVERIFY(marked(earlier));
        QVERIFY(!marked(earlier.addDays(1)));
        QVERIFY(!marked(earlier.addDays(2)));
        calendar()->showToday();
        QVERIFY(marked(today));
        QVERIFY(marked(today.addDays(-1)));
        QVERIFY(!marked(today.addDays(-2)));
    }

    void marksWithoutExclusions()
    {
        QVERIFY(open({{"Application/Ignored", QStringList()}}));
        QVERIFY(marked(today.addDays(-3)));
        QVERIFY(!marked(today.addDays(-2)));
    }

    void failedMarkQueryLeavesNoMarks()
    {
        QVERIFY(open());
        QVERIFY(marked(today));
        QVERIFY(rig->db->exec(QStringLiteral("ALTER TABLE entries RENAME TO gone")));
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "initCalendarDaysWithEntries"));
        QVERIFY(calendar()->dateTextFormat().isEmpty());
    }

    void failedLoadShowsNoTotal()
    {
        QVERIFY(open());
        QCOMPARE(label("labelTotalTime"), QStringLiteral("36 m 0 s"));
        QVERIFY(rig->db->exec(QStringLiteral("ALTER TABLE entries RENAME TO gone")));
        calendar()->setSelectedDate(today.addDays(-1));
        QVERIFY(DaysWindow::rows(appList()).isEmpty());
        QCOMPARE(label("labelTotalTime"), QStringLiteral("0 s"));
        QCOMPARE(rig->unlinked()->getTotalTime(), 0);
    }

    void keystrokesApplyTheFilterOnce()
    {
        QVERIFY(open());
        auto* field = rig->child<LineEdit>("editFilter");
        QSignalSpy resets(rig->unlinked(), &QAbstractItemModel::rowsRemoved);
        MessageCapture messages;
        QTest::keyClick(field, Qt::Key_N);
        QTest::keyClick(field, Qt::Key_E);
        QTest::keyClick(field, Qt::Key_W);
        QCOMPARE(field->text(), QStringLiteral("new"));
        QCOMPARE(count(messages, "on filter changed"), 3);
        QCOMPARE(count(messages, "filter apply"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(count(messages, "filter apply"), 1, 5000);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rig->unlinked()->filter, QStringLiteral("new"));
        QCOMPARE(DaysWindow::rows(appList()), QStringList({"Browser|20 m 0 s+", "  News|20 m 0 s"}));
        QCOMPARE(label("labelTotalTime"), QStringLiteral("20 m 0 s"));
        // The linked list is never filtered, and the countdown does not repeat.
        QCOMPARE(DaysWindow::rows(linkedEntries()).size(), 7);
        // A repeating countdown would apply again within this time.
        QVERIFY(!QTest::qWaitFor([&] { return count(messages, "filter apply") > 1; }, 1000));

        // Another day keeps the filter.
        calendar()->setSelectedDate(today.addDays(-1));
        QVERIFY(DaysWindow::rows(appList()).isEmpty());
    }

    void returnAppliesAtOnce()
    {
        QVERIFY(open());
        auto* field = rig->child<LineEdit>("editFilter");
        MessageCapture messages;
        field->setText(QStringLiteral("mail"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(rig->unlinked()->filter, QStringLiteral("mail"));
        QCOMPARE(DaysWindow::rows(appList()), QStringList({"Browser|20 s+", "  Mail|20 s"}));
        QCOMPARE(count(messages, "filter apply"), 0);
        // The countdown still running applies it once more.
        QTRY_COMPARE_WITH_TIMEOUT(count(messages, "filter apply"), 1, 5000);

        field->clear();
        QTRY_COMPARE_WITH_TIMEOUT(count(messages, "filter apply"), 2, 5000);
        QCOMPARE(DaysWindow::rows(appList(), true), todayByLabel);
    }

    void couplingCopiesOnce()
    {
        QVERIFY(open());
        auto* entries = rig->child<LineEdit>("editFilter");
        auto* projects = rig->child<LineEdit>("editFilterProjects");
        auto* sync = rig->child<QPushButton>("btnSyncFilters");
        QVERIFY(!sync->isChecked());
        entries->setText(QStringLiteral("news"));
        QCOMPARE(projects->text(), QString()); // not coupled yet

        // Coupling: the projects field wins, also when empty, and applies at once.
        MessageCapture messages;
        sync->click();
        QVERIFY(sync->isChecked());
        QCOMPARE(entries->text(), QString());
        QCOMPARE(rig->unlinked()->filter, QString());
        QCOMPARE(DaysWindow::rows(appList(), true), todayByLabel);

        QSignalSpy entryChanges(entries, &QLineEdit::textChanged);
        QSignalSpy projectChanges(projects, &QLineEdit::textChanged);
        entries->setText(QStringLiteral("mail"));
        QCOMPARE(projects->text(), QStringLiteral("mail"));
        QCOMPARE(entryChanges.count(), 1);
        QCOMPARE(projectChanges.count(), 1);
        projects->setText(QStringLiteral("wiki"));
        QCOMPARE(entries->text(), QStringLiteral("wiki"));
        QCOMPARE(entryChanges.count(), 2);
        QCOMPARE(projectChanges.count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(
            count(messages, "filter apply") >= 1 && count(messages, "filter projects apply") >= 1, 5000);
        QCOMPARE(rig->unlinked()->filter, QStringLiteral("wiki"));
        QCOMPARE(rig->child<ProjectsTree>("projects")->filter, QStringLiteral("wiki"));

        // Uncoupling leaves both fields and trees alone.
        sync->click();
        QCOMPARE(entries->text(), QStringLiteral("wiki"));
        QCOMPARE(projects->text(), QStringLiteral("wiki"));
        entries->setText(QStringLiteral("x"));
        QCOMPARE(projects->text(), QStringLiteral("wiki"));
    }

    void couplingEqualFieldsReloadsNothing()
    {
        QVERIFY(open());
        QSignalSpy resets(rig->unlinked(), &QAbstractItemModel::rowsRemoved);
        rig->child<QPushButton>("btnSyncFilters")->click();
        QCOMPARE(resets.count(), 0);
    }

    void excludingKeepsOpenRows()
    {
        QVERIFY(open({{"Application/Ignored", QStringList()}}));
        // The calendar is on today: the excluded application's day mark goes with it.
        QVERIFY(marked(today.addDays(-3)));
        const QModelIndex browser = appList()->model()->index(0, 0);
        appList()->collapse(browser);
        linkedEntries()->expandAll();
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<IgnoredAppsDialog*>(modal);
            QVERIFY(dialog);
            // Stands for the user's add: the list changes in place.
            Registry::instance()->values["IgnoredApps"] = QStringList {"/usr/bin/editor", excludable};
            dialog->changed = true;
            dialog->reject();
        });
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "on_action_Ignored_Applications_triggered"));
        QVERIFY(answerer.answered());
        QCOMPARE(
            DaysWindow::rows(appList(), true), QStringList({"Browser|20 m 20 s", "  Mail|20 s", "  News|20 m 0 s"}));
        QCOMPARE(label("labelTotalTime"), QStringLiteral("20 m 20 s"));
        QCOMPARE(DaysWindow::rows(linkedEntries()),
            QStringList({
                "Project 105|10 m 0 s+",
                "  List 205|10 m 0 s+",
                "    Task 5|10 m 0 s+",
                "      Browser|10 m 0 s+",
                "        Wiki|10 m 0 s",
            }));
        QVERIFY(!marked(today.addDays(-3)));
        QVERIFY(!marked(today.addDays(-1)));
    }

    void unchangedExclusionsRebuildNothing()
    {
        QVERIFY(open());
        appList()->collapseAll();
        QSignalSpy resets(rig->unlinked(), &QAbstractItemModel::rowsRemoved);
        ModalAnswerer answerer([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "on_action_Ignored_Applications_triggered"));
        QCOMPARE(resets.count(), 0);
        QVERIFY(!appList()->isExpanded(appList()->model()->index(0, 0)));
    }

    void timestampsOfTheSelectedDay()
    {
        QVERIFY(open());
        calendar()->setSelectedDate(today.addDays(-1));
        QDate shown;
        int rows = -1;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<TimestampsDialog*>(modal);
            QVERIFY(dialog);
            shown = dialog->date;
            QVERIFY(dialog->appPath.isEmpty() && dialog->appTitle.isEmpty());
            rows = dialog->findChild<QTreeWidget*>(QStringLiteral("timestamps"))->topLevelItemCount();
            dialog->reject();
        });
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "on_action_Timestamps_triggered"));
        QCOMPARE(shown, today.addDays(-1));
        QCOMPARE(rows, 1);
    }

    void totalReachingZeroRenewsTheMarks()
    {
        QVERIFY(open());
        QVERIFY(marked(today));
        QVERIFY(rig->db->exec(QStringLiteral("UPDATE entries SET ext_task_id = 9 WHERE ext_task_id IS NULL")));
        rig->unlinked()->updateTotalTime(-rig->unlinked()->getTotalTime());
        QVERIFY(!marked(today));
    }

    void modelsAndDelegatesGoWithTheWindow()
    {
        QVERIFY(open());
        const QList<QPointer<QObject>> parts {appList()->model(), appList()->itemDelegateForColumn(2),
            linkedEntries()->model(), linkedEntries()->itemDelegateForColumn(2)};
        for (const QPointer<QObject>& part : parts) {
            QVERIFY(part);
        }
        rig->close();
        for (const QPointer<QObject>& part : parts) {
            QVERIFY2(!part, part ? part->metaObject()->className() : "");
        }
    }
};

QTEST_MAIN(TestMainWindowDays)
#include "TestMainWindowDays.moc"
