#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "BookingWindow.h"
#include "BoxAnswer.h"
#include "BoxRecorder.h"
#include "EntryViewRows.h"
#include "KorviServiceFixture.h"
#include "RecordingRig.h"
#include "TestSupport.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"
#include "views/EntriesList.h"
#include "views/TimeTree.h"
#include "views/TreeModel.h"

namespace {
// Stands in for the view that hands entries over.
class Handover : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // NOLINTBEGIN(readability-inconsistent-declaration-parameter-name): moc writes the definitions, with its own names.
    bool link(const QStringList& entries, const QString& taskId, const QString& notes);
    QStringList unlink(const QStringList& entries);
    // NOLINTEND(readability-inconsistent-declaration-parameter-name)
};
} // namespace

// The main window's booking and unlinking: the linked list and the unlinked
// tree follow what the database and the stand-in service agree on.
class TestMainWindowLinking : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KorviServiceFixture> korvi;
    std::unique_ptr<RecordingRig> rig;
    Handover handover;
    QList<int> ids;

    TreeModel* unlinkedModel() const
    {
        return qobject_cast<TreeModel*>(rig->window->findChild<TimeTree*>(QStringLiteral("appList"))->model());
    }
    TreeModel* linkedModel() const
    {
        return qobject_cast<TreeModel*>(rig->window->findChild<EntriesList*>(QStringLiteral("linkedEntries"))->model());
    }
    static int addEntry(const QString& title, const QTime& start, int seconds)
    {
        return TestSupport::addEntry(title, QDateTime(QDate::currentDate(), start), seconds);
    }
    static QVariant linkOf(int id) { return TestSupport::linkOf(id); }
    void markUnconfirmed(int id)
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("INSERT INTO unconfirmed_bookings (entry_id, task_id, task_name, sent_at, told) "
                                     "VALUES (:id, 500, 'Mockups', '2026-03-09 12:34:56', 1)"));
        query.bindValue(QStringLiteral(":id"), id);
        QVERIFY(query.exec());
    }
    QList<int> marked() const
    {
        QList<int> result;
        QSqlQuery query(QStringLiteral("SELECT entry_id FROM unconfirmed_bookings ORDER BY entry_id"));
        while (query.next())
            result << query.value(0).toInt();
        return result;
    }
    // What the accessibility bus reads of the unlinked tree's "Report" row.
    QString reportRowName() const
    {
        const QModelIndex row
            = TestSupport::findRow(unlinkedModel(), QStringLiteral("entry"), QStringLiteral("Report"));
        if (!row.isValid())
            return QString();
        const QVariant name = row.data(Qt::AccessibleTextRole);
        return name.isValid() ? name.toString() : row.data(Qt::DisplayRole).toString();
    }
    QStringList idTexts() const
    {
        QStringList texts;
        for (const int id : ids)
            texts << QString::number(id);
        return texts;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(TestSupport::openForBooking(korvi, rig));
        // Views without a day of their own yet get one here.
        for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(rig->window->findChild<TimeTree*>("appList")),
                 static_cast<QAbstractItemView*>(rig->window->findChild<EntriesList*>("linkedEntries"))}) {
            if (!view->model() || !qobject_cast<TreeModel*>(view->model())) {
                auto* model = new TreeModel(qobject_cast<EntriesList*>(view) != nullptr, view);
                model->initTree(QDate::currentDate(), 0);
                view->setModel(model);
            }
        }
        QVERIFY(unlinkedModel() && linkedModel());
        QMap<QString, QVariant>& values = Registry::instance()->values;
        values[QStringLiteral("mapTaskNames")] = QVariantMap({{"500", "Mockups"}});
        values[QStringLiteral("mapTaskParentProjects")] = QVariantMap({{"500", "42"}});
        values[QStringLiteral("mapTaskParentTasklists")] = QVariantMap({{"500", "100"}});
        values[QStringLiteral("mapProjectNames")] = QVariantMap({{"42", "Website"}});
        values[QStringLiteral("mapTasklistNames")] = QVariantMap({{"100", "Design"}});
        ids = {addEntry(QStringLiteral("Report"), QTime(0, 0, 10), 60),
            addEntry(QStringLiteral("Report"), QTime(0, 5, 0), 30)};
        QVERIFY(ids.at(0) > 0 && ids.at(1) > 0);
        connect(&handover, SIGNAL(link(QStringList, QString, QString)), rig->window.get(),
            SLOT(connectEntriesWithTask(QStringList, QString, QString)));
        connect(&handover, SIGNAL(unlink(QStringList)), rig->window.get(), SLOT(unlinkEntries(QStringList)));
    }

    void cleanup()
    {
        rig.reset();
        korvi.reset();
    }

    void bookingFillsTheLinkedList()
    {
        const int before = int(linkedModel()->getTotalTime());
        const bool linked = Q_EMIT handover.link(idTexts(), QStringLiteral("500"), QStringLiteral("notes"));
        QVERIFY(linked);
        QCOMPARE(korvi->state()[QStringLiteral("entries")].toArray().size(), 1);
        QVERIFY(linkOf(ids.at(0)).toInt() > 0);
        QCOMPARE(linkedModel()->getTotalTime(), before + 90);
    }

    // A booking of hundreds of titles reaches the linked list as one insertion of its entry rows.
    void manyTitlesArriveInOneInsertion()
    {
        QStringList many = idTexts();
        for (int i = 0; i < 200; ++i) {
            const int id = addEntry(QStringLiteral("chapter %1").arg(i), QTime(1, 0).addSecs(20 * i), 10);
            QVERIFY(id > 0);
            many << QString::number(id);
        }
        QSignalSpy inserted(linkedModel(), &QAbstractItemModel::rowsInserted);
        const bool linked = Q_EMIT handover.link(many, QStringLiteral("500"), QString());
        QVERIFY(linked);
        // The project, task list, task and application rows, then the entry rows at once.
        QCOMPARE(inserted.count(), 5);
        QCOMPARE(linkedModel()->getTotalTime(), 90 + 200 * 10);
    }

    void failedBookingIsToldAndReported()
    {
        BoxRecorder boxes;
        const bool linked = Q_EMIT handover.link(idTexts(), QStringLiteral("999"), QString());
        QVERIFY(!linked);
        QTRY_COMPARE(boxes.titles(), QStringList({"Error"}));
        QCOMPARE(boxes.boxes().first().textFormat, Qt::PlainText);
        QCOMPARE(linkedModel()->getTotalTime(), 0);
        QVERIFY(linkOf(ids.at(0)).isNull());
    }

    void unlinkingPutsTheRowsBack()
    {
        bool linked = false;
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "_connectEntriesWithTask", Q_RETURN_ARG(bool, linked),
            Q_ARG(QStringList, idTexts()), Q_ARG(QString, QStringLiteral("500")), Q_ARG(QString, QString()),
            Q_ARG(bool, false)));
        QVERIFY(linked);
        unlinkedModel()->refreshTree();
        const int before = int(unlinkedModel()->getTotalTime());
        const QStringList unlinked = Q_EMIT handover.unlink({QString::number(ids.at(1))});
        QCOMPARE(unlinked, QStringList({QString::number(ids.at(1))}));
        QVERIFY(linkOf(ids.at(1)).isNull());
        QVERIFY(!linkOf(ids.at(0)).isNull());
        QCOMPARE(unlinkedModel()->getTotalTime(), before + 30);
    }

    void failedUnlinkPutsNothingBack()
    {
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "_connectEntriesWithTask", Q_ARG(QStringList, idTexts()),
            Q_ARG(QString, QStringLiteral("500")), Q_ARG(QString, QString()), Q_ARG(bool, true)));
        unlinkedModel()->refreshTree();
        const int before = int(unlinkedModel()->getTotalTime());
        BoxRecorder boxes;
        korvi->service().fail(QStringLiteral("korvi.entries.getInfo"), KorviService::Failure::Http500);
        const QStringList unlinked = Q_EMIT handover.unlink(idTexts());
        QVERIFY(unlinked.isEmpty());
        QCOMPARE(unlinkedModel()->getTotalTime(), before);
        QVERIFY(!linkOf(ids.at(0)).isNull());
        QTRY_VERIFY(!boxes.boxes().isEmpty());
    }

    // Time whose booking got no readable answer is booked by hand only after a question whose
    // default is No; booked, its mark goes.
    void markedTimeIsAskedAbout_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(QMessageBox::No);
        QTest::newRow("yes") << int(QMessageBox::Yes);
    }
    void markedTimeIsAskedAbout()
    {
        QFETCH(int, answer);
        markUnconfirmed(ids.at(0));
        TestSupport::BoxAnswer seen;
        const auto answerer = TestSupport::answerBox(QMessageBox::StandardButton(answer), &seen);
        const bool linked = Q_EMIT handover.link(idTexts(), QStringLiteral("500"), QString());
        QVERIFY(answerer->answered());
        QCOMPARE(seen.title, QStringLiteral("Time may already be at Korvi"));
        QVERIFY2(seen.text.contains(QStringLiteral("may already be at Korvi")), qPrintable(seen.text));
        QVERIFY2(seen.text.contains(QStringLiteral("\"Mockups\", sent 2026-03-09 12:34:56")), qPrintable(seen.text));
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.defaultButton, QMessageBox::No);
        const QList<KorviService::Request> sent = korvi->requests(QStringLiteral("korvi.entries.addBulk"));
        if (answer == QMessageBox::No) {
            QVERIFY(!linked);
            QVERIFY(sent.isEmpty());
            QCOMPARE(marked(), QList<int>({ids.at(0)}));
            QVERIFY(linkOf(ids.at(0)).isNull());
            return;
        }
        QVERIFY(linked);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(QStringLiteral("duration")), QStringLiteral("90"));
        QVERIFY(marked().isEmpty());
        QVERIFY(linkOf(ids.at(0)).toInt() > 0);
    }

    // A lost answer marks the rows in the unlinked tree at once; "This time is not at Korvi"
    // clears the mark, and the time is booked again like any other.
    void lostAnswerIsMarkedUntilTheUserSaysOtherwise()
    {
        auto* tree = rig->window->findChild<TimeTree*>(QStringLiteral("appList"));
        unlinkedModel()->refreshTree();
        tree->expandAll();
        QCOMPARE(reportRowName(), QStringLiteral("Report"));
        {
            BoxRecorder boxes;
            korvi->service().fail(QStringLiteral("korvi.entries.addBulk"), KorviService::Failure::TruncatedXml, 1);
            const bool linked = Q_EMIT handover.link(idTexts(), QStringLiteral("500"), QString());
            QVERIFY(!linked);
            QTRY_COMPARE(boxes.boxes().size(), 1);
            QVERIFY(boxes.boxes().first().text.contains(QStringLiteral("may have reached Korvi")));
        }
        QCOMPARE(marked(), QList<int>({ids.at(0), ids.at(1)}));
        // The box was seen, so the next start says nothing more of it.
        QSqlQuery told(QStringLiteral("SELECT MIN(told) FROM unconfirmed_bookings"));
        QVERIFY(told.next());
        QCOMPARE(told.value(0).toInt(), 1);
        QCOMPARE(reportRowName(), QStringLiteral("Report (may already be at Korvi)"));
        const QModelIndex row
            = TestSupport::findRow(unlinkedModel(), QStringLiteral("entry"), QStringLiteral("Report"));
        QVERIFY(!row.data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(row.data(Qt::ToolTipRole).toString().contains(QStringLiteral("may already be at Korvi")));
        // A reload shows the same.
        unlinkedModel()->refreshTree();
        tree->expandAll();
        QCOMPARE(reportRowName(), QStringLiteral("Report (may already be at Korvi)"));

        tree->clearSelection();
        TestSupport::selectRow(
            tree, TestSupport::findRow(unlinkedModel(), QStringLiteral("entry"), QStringLiteral("Report")));
        QMenu menu;
        tree->populateContextMenu(
            &menu, TestSupport::findRow(unlinkedModel(), QStringLiteral("entry"), QStringLiteral("Report")));
        QVERIFY(TestSupport::menuTexts(&menu).contains(QStringLiteral("This time is not at Korvi")));
        QAction* notAtKorvi = nullptr;
        for (QAction* action : menu.actions()) {
            if (action->text() == QLatin1String("This time is not at Korvi"))
                notAtKorvi = action;
        }
        notAtKorvi->trigger();
        QVERIFY(marked().isEmpty());
        QCOMPARE(reportRowName(), QStringLiteral("Report"));
        QMenu plain;
        tree->populateContextMenu(
            &plain, TestSupport::findRow(unlinkedModel(), QStringLiteral("entry"), QStringLiteral("Report")));
        QVERIFY(!TestSupport::menuTexts(&plain).contains(QStringLiteral("This time is not at Korvi")));

        QVERIFY(MainWindow::addDbRule(QStringLiteral("All"), {1}, QStringLiteral("and"), QString(),
            QStringLiteral("always"), QDate(), QDate(), 42, 500));
        rig->window->applyRules(QDate::currentDate(), QDate::currentDate());
        QVERIFY(linkOf(ids.at(0)).toInt() > 0);
        QCOMPARE(korvi->requests(QStringLiteral("korvi.entries.addBulk")).size(), 2);
    }

    // Korvi refuses the read of a booking with a code the program has never
    // seen: the session is good, so the user is asked, Yes being the default.
    void refusedBookingIsAskedAbout_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("unlinked");
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("No") << "No" << false;
        QTest::newRow("Return takes the default") << "Return" << true;
    }
    void refusedBookingIsAskedAbout()
    {
        QFETCH(QString, answer);
        QFETCH(bool, unlinked);
        const bool linked = Q_EMIT handover.link(idTexts(), QStringLiteral("500"), QString());
        QVERIFY(linked);
        unlinkedModel()->refreshTree();
        const int before = int(unlinkedModel()->getTotalTime());
        // The service has forgotten the booking and says so in words of its own.
        QJsonObject data = korvi->state();
        data[QStringLiteral("entries")] = QJsonArray();
        korvi->load(data);
        korvi->service().failWithApiError(
            QStringLiteral("korvi.entries.getInfo"), QStringLiteral("E-4711"), QStringLiteral("Booking archived"));
        TestSupport::BoxAnswer seen;
        ModalAnswerer answerer([&seen, answer](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QVERIFY(box);
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.format = box->textFormat();
            seen.defaultButton = box->standardButton(box->defaultButton());
            QAbstractButton* button = box->button(answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No);
            if (answer == QLatin1String("Return"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (button)
                button->click();
            else
                box->close();
        });
        const QStringList gone = Q_EMIT handover.unlink(idTexts());
        QVERIFY(answerer.answered());
        QCOMPARE(seen.title, QStringLiteral("Confirm unlink"));
        QCOMPARE(seen.text,
            QStringLiteral(
                "Korvi refused this booking (Code: E-4711, Message: Booking archived). Unlink its time here?"));
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.defaultButton, QMessageBox::Yes);
        QCOMPARE(gone.size(), unlinked ? 2 : 0);
        QCOMPARE(linkOf(ids.at(0)).isNull(), unlinked);
        QCOMPARE(linkOf(ids.at(1)).isNull(), unlinked);
        QCOMPARE(unlinkedModel()->getTotalTime(), before + (unlinked ? 90 : 0));
    }

    // A refusal while the session is gone keeps the links and asks for a sign-in.
    void refusalWithTheSessionGoneAsksForASignIn()
    {
        const bool linked = Q_EMIT handover.link(idTexts(), QStringLiteral("500"), QString());
        QVERIFY(linked);
        QJsonObject data = korvi->state();
        data[QStringLiteral("tokens")] = QJsonObject();
        korvi->load(data);
        BoxRecorder boxes;
        const QStringList unlinked = Q_EMIT handover.unlink(idTexts());
        QVERIFY(unlinked.isEmpty());
        QTRY_COMPARE(boxes.titles(), QStringList({"Korvi API Error"}));
        QVERIFY2(boxes.boxes().first().text.endsWith(QStringLiteral("Sign in again")),
            qPrintable(boxes.boxes().first().text));
        QVERIFY(!linkOf(ids.at(0)).isNull());
        QCOMPARE(korvi->state()[QStringLiteral("entries")].toArray().size(), 1);
    }

    // Signed out, every booking path says why, and nothing reaches the service.
    void bookingWhileSignedOut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("link command") << "command";
        QTest::newRow("link dialog's OK") << "dialog";
        QTest::newRow("Apply Rules") << "rules";
    }
    void bookingWhileSignedOut()
    {
        QFETCH(QString, path);
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "on_actionLogout_triggered"));
        QVERIFY(!Registry::instance()->values.value(QStringLiteral("isLoggedIn")).toBool());
        korvi->service().clearRequests();
        BoxRecorder boxes;
        // The link dialog would offer the previous session's projects.
        bool dialogShown = false;
        QTimer refuser;
        connect(&refuser, &QTimer::timeout, [&dialogShown] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && !qobject_cast<QMessageBox*>(dialog)) {
                dialogShown = true;
                dialog->reject();
            }
        });
        refuser.start(10);
        if (path == QLatin1String("command")) {
            auto* tree = rig->window->findChild<TimeTree*>(QStringLiteral("appList"));
            unlinkedModel()->refreshTree();
            tree->expandAll();
            tree->selectAll();
            QAction* link = nullptr;
            for (QAction* action : tree->actions()) {
                if (action->shortcut() == QKeySequence(QStringLiteral("Ctrl+L")))
                    link = action;
            }
            QVERIFY(link);
            link->trigger();
        } else if (path == QLatin1String("dialog")) {
            // What the dialog's OK hands over, after a sign-out while it was open.
            const bool linked = Q_EMIT handover.link(idTexts(), QStringLiteral("500"), QString());
            QVERIFY(!linked);
        } else {
            QVERIFY(MainWindow::addDbRule(QStringLiteral("All"), {1}, QStringLiteral("and"), QString(),
                QStringLiteral("always"), QDate(), QDate(), 42, 500));
            rig->window->applyRules(QDate::currentDate(), QDate::currentDate());
        }
        QTRY_COMPARE(boxes.titles(), QStringList({"Not signed in"}));
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("Sign in to Korvi to book time."));
        QVERIFY(!dialogShown);
        QVERIFY(korvi->requests(QStringLiteral("korvi.entries.addBulk")).isEmpty());
        QVERIFY(linkOf(ids.at(0)).isNull());
        QVERIFY(linkOf(ids.at(1)).isNull());
    }

    void treesRebuiltDuringTheWaits()
    {
        connect(&korvi->service(), &KorviService::requestHandled, this, [this](const QString&) {
            unlinkedModel()->refreshTree();
            linkedModel()->refreshTree();
        });
        const bool linked = Q_EMIT handover.link(idTexts(), QStringLiteral("500"), QString());
        QVERIFY(linked);
        QCOMPARE(linkedModel()->getTotalTime(), 90);
        const QStringList unlinked = Q_EMIT handover.unlink(idTexts());
        QCOMPARE(unlinked.size(), 2);
        QCOMPARE(unlinkedModel()->getTotalTime(), 90);
        QCOMPARE(korvi->state()[QStringLiteral("entries")].toArray().size(), 0);
    }
    // The open period's row is left out of every booking until it has closed: a booked duration
    // never changes under the service.
    void openPeriodIsBookedOnceClosed()
    {
        rig->sources.clock = QDateTime(QDate::currentDate(), QTime(1, 0, 0));
        QVERIFY(rig->tick(0));
        for (int i = 0; i < 25; ++i)
            QVERIFY(rig->tick());
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("SELECT id FROM entries WHERE title = 'notes.txt'")) && query.next());
        const QString open = query.value(0).toString();
        const auto durations = [this] {
            QList<int> seconds;
            for (const QJsonValue entry : korvi->state()[QStringLiteral("entries")].toArray())
                seconds << entry.toObject().value(QStringLiteral("duration")).toInt();
            return seconds;
        };

        const bool linked = Q_EMIT handover.link(idTexts() << open, QStringLiteral("500"), QString());
        QVERIFY(linked);
        QCOMPARE(durations(), QList<int> {90});
        QVERIFY(linkOf(open.toInt()).isNull());

        BoxRecorder boxes;
        const bool linkedAgain = Q_EMIT handover.link({open}, QStringLiteral("500"), QString());
        QVERIFY(!linkedAgain);
        QTRY_COMPARE(boxes.titles(), QStringList({"Information"}));
        QCOMPARE(durations(), QList<int> {90});

        // A rules run passes over it as well.
        QVERIFY(MainWindow::addDbRule(QStringLiteral("notes"), {1}, QStringLiteral("and"), QStringLiteral("notes"),
                    QStringLiteral("always"), QDate(), QDate(), 42, 500)
            > 0);
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "onApplyRules"));
        QCOMPARE(durations(), QList<int> {90});
        QVERIFY(linkOf(open.toInt()).isNull());

        // Closed, it is booked with its whole time.
        QVERIFY(rig->switchTo(QStringLiteral("other.txt"), 3));
        QVERIFY(QMetaObject::invokeMethod(rig->window.get(), "onApplyRules"));
        QCOMPARE(durations(), QList<int>({90, 28}));
        QVERIFY(!linkOf(open.toInt()).isNull());
    }
};

QTEST_MAIN(TestMainWindowLinking)
#include "TestMainWindowLinking.moc"
