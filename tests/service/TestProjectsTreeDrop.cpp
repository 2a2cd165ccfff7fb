// test-env: desktop
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

#include "BoxRecorder.h"
#include "MessageCapture.h"
#include "ModalAnswerer.h"
#include "core/Registry.h"
#include "service/EntryDragPayload.h"
#include "service/ProjectsTree.h"
#include "views/TimeTree.h"

namespace {
const QString projects = QStringLiteral(
    "<rsp status=\"ok\"><projects>"
    "<project id=\"42\" name=\"Website\"><client id=\"7\" name=\"ACME\"/><task_lists>"
    "<task_list id=\"100\" name=\"Design\"><tasks><task id=\"500\" name=\"Mockups\" complete=\"0\"/>"
    "<task id=\"505\" name=\"Icons\" complete=\"0\"/></tasks></task_list>"
    "<task_list id=\"101\" name=\"Empty\"><tasks/></task_list></task_lists></project>"
    "<project id=\"43\" name=\"Mobile\"><client id=\"7\" name=\"ACME\"/><task_lists>"
    "<task_list id=\"102\" name=\"Releases\"><tasks><task id=\"503\" name=\"Store\" complete=\"0\"/></tasks>"
    "</task_list></task_lists></project></projects></rsp>");

struct Link
{
    QStringList entries;
    QString taskId;
    QString notes;
};
} // namespace

// Entries dropped on the projects tree, by a real drag from an unlinked tree.
class TestProjectsTreeDrop : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;
    TimeTree* source = nullptr;
    ProjectsTree* tree = nullptr;
    QList<Link> links;
    bool linkSucceeds = true;
    std::function<void()> duringLink;

    QTreeWidgetItem* find(const QString& type, const QString& id) const
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->data(0, ProjectsTree::TypeRole).toString() == type
                && (*it)->data(0, ProjectsTree::IdRole).toString() == id)
                return *it;
        }
        return nullptr;
    }
    static QByteArray payload(const QString& notes = QStringLiteral(""))
    {
        EntryDragPayload data;
        data.entries = QStringList({"12", "345"});
        data.notes = notes;
        data.seconds = 75;
        return data.toBytes();
    }
    QPoint pointOf(QTreeWidgetItem* item) const
    {
        return item ? tree->visualItemRect(item).center() : QPoint(5, tree->viewport()->height() - 5);
    }
    // A real drag from the unlinked tree, released over `target` of the projects tree.
    Qt::DropAction drag(const QPoint& target, Qt::KeyboardModifiers modifiers = {}, const QByteArray& bytes = payload(),
        const QString& format = EntryDragPayload::mimeType, QWidget* from = nullptr)
    {
        from = from ? from : source;
        QWindow* handle = window->windowHandle();
        QTest::mousePress(
            from->window()->windowHandle(), Qt::LeftButton, {}, from->mapTo(from->window(), QPoint(5, 5)));
        auto* data = new QMimeData;
        data->setData(format, bytes);
        auto* drag = new QDrag(from);
        drag->setMimeData(data);
        const QPoint at = tree->viewport()->mapTo(window.get(), target);
        QTimer::singleShot(20, this, [handle, at, modifiers] {
            QTest::mouseMove(handle, at - QPoint(3, 0));
            QTimer::singleShot(20, [handle, at, modifiers] {
                QTest::mouseMove(handle, at);
                QTimer::singleShot(
                    20, [handle, at, modifiers] { QTest::mouseRelease(handle, Qt::LeftButton, modifiers, at); });
            });
        });
        return drag->exec(Qt::MoveAction);
    }
    static void clickIn(QWidget* dialog, QDialogButtonBox::StandardButton button)
    {
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(button)->click();
    }

private Q_SLOTS:
    void init()
    {
        links.clear();
        linkSucceeds = true;
        duringLink = nullptr;
        Registry::instance()->values[QStringLiteral("isLoggedIn")] = true;
        Registry::instance()->values[QStringLiteral("XmlProjectsList")] = projects;
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        source = new TimeTree(window.get());
        tree = new ProjectsTree(window.get());
        tree->setDragDropMode(QAbstractItemView::DropOnly);
        layout->addWidget(source);
        layout->addWidget(tree);
        window->resize(700, 400);
        tree->initTree(projects);
        tree->expandAll();
        connect(tree, &ProjectsTree::signalConnectEntriesWithTask, this,
            [this](const QStringList& entries, const QString& taskId, const QString& notes) {
                links.append({entries, taskId, notes});
                if (duringLink)
                    duringLink();
                return linkSucceeds;
            });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void dropOnATaskBooksIt()
    {
        QCOMPARE(drag(pointOf(find("task", "505"))), Qt::MoveAction);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().entries, QStringList({"12", "345"}));
        QCOMPARE(links.first().taskId, QStringLiteral("505"));
        QVERIFY(links.first().notes.isEmpty());
    }

    void failedBookingKeepsTheRows()
    {
        linkSucceeds = false;
        QCOMPARE(drag(pointOf(find("task", "500"))), Qt::IgnoreAction);
        QCOMPARE(links.size(), 1);
    }

    void dropOffATaskIsRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("client") << "client"
                                << "7" << 0;
        QTest::newRow("project") << "project"
                                 << "42" << int(Qt::ControlModifier);
        QTest::newRow("task list") << "tasklist"
                                   << "101" << 0;
        QTest::newRow("empty space") << ""
                                     << "" << int(Qt::ControlModifier);
    }
    void dropOffATaskIsRefused()
    {
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(int, modifiers);
        MessageCapture capture;
        QCOMPARE(drag(pointOf(type.isEmpty() ? nullptr : find(type, id)), Qt::KeyboardModifiers(modifiers)),
            Qt::IgnoreAction);
        QVERIFY(links.isEmpty());
        QVERIFY(!capture.contains(QStringLiteral("CTRL Pressed")));
    }

    void unreadablePayloadIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("format");
        QTest::newRow("cut short") << payload().left(13) << EntryDragPayload::mimeType;
        QTest::newRow("id not a number") << EntryDragPayload {{"1) OR (1=1"}, QStringLiteral(""), 1}.toBytes()
                                         << EntryDragPayload::mimeType;
        QTest::newRow("other data") << QByteArray("text") << QStringLiteral("text/plain");
    }
    void unreadablePayloadIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, format);
        QCOMPARE(drag(pointOf(find("task", "500")), {}, bytes, format), Qt::IgnoreAction);
        QVERIFY(links.isEmpty());
    }

    void dragFromAnotherWidgetIsRefused()
    {
        QWidget other;
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QCOMPARE(
            drag(pointOf(find("task", "500")), {}, payload(), EntryDragPayload::mimeType, &other), Qt::IgnoreAction);
        QVERIFY(links.isEmpty());
    }

    void dropFromOutsideTheProgramIsRefused()
    {
        // A drag from another program reaches the tree with no source widget.
        QMimeData data;
        data.setData(EntryDragPayload::mimeType, payload());
        const QPointF at = pointOf(find("task", "500"));
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &move);
        QVERIFY(!move.isAccepted());
        MessageCapture capture;
        QDropEvent event(at, Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &event);
        QVERIFY(capture.contains(QStringLiteral("ignoring drop")));
        QVERIFY(links.isEmpty());
        QCOMPARE(event.dropAction(), Qt::IgnoreAction);
    }

    void controlOpensTheDialogOnTheTask()
    {
        ModalAnswerer answer([](QWidget* dialog) {
            QCOMPARE(
                dialog->findChild<QComboBox*>(QStringLiteral("cbProjects"))->currentText(), QStringLiteral("Website"));
            QCOMPARE(
                dialog->findChild<QComboBox*>(QStringLiteral("cbTasks"))->currentText(), QStringLiteral("  Icons"));
            dialog->findChild<QTextEdit*>(QStringLiteral("textNotes"))->setPlainText(QStringLiteral("<b>drawn</b>"));
            clickIn(dialog, QDialogButtonBox::Ok);
        });
        QCOMPARE(drag(pointOf(find("task", "505")), Qt::ControlModifier | Qt::ShiftModifier), Qt::MoveAction);
        QVERIFY(answer.answered());
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().taskId, QStringLiteral("505"));
        QCOMPARE(links.first().notes, QStringLiteral("<b>drawn</b>"));
    }

    void dialogPicksAnotherTask()
    {
        ModalAnswerer answer([](QWidget* dialog) {
            auto* projectsBox = dialog->findChild<QComboBox*>(QStringLiteral("cbProjects"));
            projectsBox->setCurrentIndex(1);
            Q_EMIT projectsBox->activated(1);
            clickIn(dialog, QDialogButtonBox::Ok);
        });
        QCOMPARE(drag(pointOf(find("task", "500")), Qt::ControlModifier), Qt::MoveAction);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().taskId, QStringLiteral("503"));
        // The next plain drop books to its own row again.
        QCOMPARE(drag(pointOf(find("task", "500"))), Qt::MoveAction);
        QCOMPARE(links.at(1).taskId, QStringLiteral("500"));
        QVERIFY(links.at(1).notes.isEmpty());
    }

    void dialogWithoutATaskOrCancelled_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancel") << true << "dialog CANCEL";
        QTest::newRow("no task") << false << "no task selected - CANCEL";
    }
    void dialogWithoutATaskOrCancelled()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, message);
        MessageCapture capture;
        ModalAnswerer answer([cancel](QWidget* dialog) {
            if (cancel) {
                clickIn(dialog, QDialogButtonBox::Cancel);
                return;
            }
            auto* tasks = dialog->findChild<QComboBox*>(QStringLiteral("cbTasks"));
            tasks->setCurrentIndex(tasks->count() - 1); // the empty list's heading: no task
            clickIn(dialog, QDialogButtonBox::Ok);
        });
        QCOMPARE(drag(pointOf(find("task", "500")), Qt::ControlModifier), Qt::IgnoreAction);
        QVERIFY(links.isEmpty());
        QVERIFY(capture.contains(message));
    }

    void treeRebuiltDuringTheDialog()
    {
        ModalAnswerer answer([this](QWidget* dialog) {
            tree->initTree(projects); // every row is new now
            tree->expandAll();
            clickIn(dialog, QDialogButtonBox::Ok);
        });
        QCOMPARE(drag(pointOf(find("task", "505")), Qt::ControlModifier), Qt::MoveAction);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().taskId, QStringLiteral("505"));
    }

    // Signed out, a Control-drop says why instead of offering the previous session's projects.
    void controlDropWhileSignedOut()
    {
        Registry::instance()->values[QStringLiteral("isLoggedIn")] = false;
        MessageCapture capture;
        BoxRecorder boxes;
        QCOMPARE(drag(pointOf(find("task", "500")), Qt::ControlModifier), Qt::IgnoreAction);
        QVERIFY(links.isEmpty());
        QVERIFY(!capture.contains(QStringLiteral("CTRL Pressed")));
        QTRY_COMPARE(boxes.titles(), QStringList({"Not signed in"}));
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("Sign in to Korvi to book time."));
    }

    void treeRebuiltDuringTheBooking()
    {
        duringLink = [this] { tree->initTree(projects); };
        QCOMPARE(drag(pointOf(find("task", "500"))), Qt::MoveAction);
        QCOMPARE(links.size(), 1);
    }
};

QTEST_MAIN(TestProjectsTreeDrop)
#include "TestProjectsTreeDrop.moc"
