#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include "ModalAnswerer.h"
#include "core/Registry.h"
#include "views/IgnoredAppsDialog.h"

// Adding and removing excluded paths: what reaches the Registry list and when
// the dialog says that it changed.
class TestIgnoredAppsDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString app;
    QString listed;

    static QStringList ignored() { return Registry::instance()->values[QStringLiteral("IgnoredApps")].toStringList(); }
    static QStringList rows(IgnoredAppsDialog& dialog)
    {
        QStringList result;
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("ignoredApps"));
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            result << tree->topLevelItem(i)->text(0);
        }
        return result;
    }
    static QPushButton* button(IgnoredAppsDialog& dialog, const char* name)
    {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }
    static void select(IgnoredAppsDialog& dialog, int row)
    {
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("ignoredApps"));
        tree->clearSelection();
        tree->topLevelItem(row)->setSelected(true);
    }

    // Clicks "Add...", types `answer` into the prompt (or cancels it) and, when
    // an error box follows, closes it and hands back its text.
    static QString add(
        IgnoredAppsDialog& dialog, const QString& answer, bool accept = true, Qt::TextFormat* boxFormat = nullptr)
    {
        QString boxText;
        std::unique_ptr<ModalAnswerer> boxAnswerer;
        ModalAnswerer prompt([&](QWidget* modal) {
            auto* input = qobject_cast<QInputDialog*>(modal);
            if (!input) {
                modal->close();
                return;
            }
            QCOMPARE(input->windowTitle(), QStringLiteral("Add Application"));
            QCOMPARE(input->labelText(), QStringLiteral("Application Path"));
            QCOMPARE(input->textValue(), QStringLiteral("Enter path here"));
            boxAnswerer = std::make_unique<ModalAnswerer>([&](QWidget* box) {
                if (auto* message = qobject_cast<QMessageBox*>(box)) {
                    boxText = message->text();
                    if (boxFormat) {
                        *boxFormat = message->textFormat();
                    }
                    QCOMPARE(message->windowTitle(), QStringLiteral("Error"));
                    QCOMPARE(message->standardButtons(), QMessageBox::Close);
                }
                box->close();
            });
            input->setTextValue(answer);
            if (accept) {
                input->accept();
            } else {
                input->reject();
            }
        });
        button(dialog, "btAdd")->click();
        return boxText;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        app = dir.filePath(QStringLiteral("editor"));
        QFile file(app);
        QVERIFY(file.open(QIODevice::WriteOnly));
        listed = dir.filePath(QStringLiteral("listed"));
        QFile other(listed);
        QVERIFY(other.open(QIODevice::WriteOnly));
    }

    void init() { Registry::instance()->values.remove(QStringLiteral("IgnoredApps")); }

    void formIsSetUp()
    {
        IgnoredAppsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Excluded Applications"));
        QCOMPARE(dialog.size(), QSize(546, 432));
        QCOMPARE(button(dialog, "btAdd")->text(), QStringLiteral("Add..."));
        QCOMPARE(button(dialog, "btRemove")->text(), QStringLiteral("Remove"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Close);
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("ignoredApps"));
        QVERIFY(tree->isHeaderHidden());
        QVERIFY(!tree->rootIsDecorated());
        QVERIFY(!dialog.changed);
        QVERIFY(rows(dialog).isEmpty());
    }

    void listsTheRegistryInOrder()
    {
        Registry::instance()->values[QStringLiteral("IgnoredApps")] = QStringList {"/b", "korvi://idle", "/a"};
        IgnoredAppsDialog dialog;
        QCOMPARE(rows(dialog), QStringList({"/b", "korvi://idle", "/a"}));
        QVERIFY(!dialog.changed);
    }

    void addStoresAnExistingPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("file") << app << true;
        QTest::newRow("blanks are trimmed") << "  " + app + "\t" << true;
        QTest::newRow("directory") << dir.path() << true;
        QTest::newRow("already listed") << listed << false;
        QTest::newRow("blank") << "   " << false;
    }

    void addStoresAnExistingPath()
    {
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        Registry::instance()->values[QStringLiteral("IgnoredApps")] = QStringList {listed};
        IgnoredAppsDialog dialog;
        QCOMPARE(add(dialog, typed), QString());
        QStringList expected {listed};
        if (stored) {
            expected << typed.trimmed();
        }
        QCOMPARE(ignored(), expected);
        QCOMPARE(rows(dialog), expected);
        QCOMPARE(dialog.changed, stored);
    }

    void addRefusesAMissingPath()
    {
        IgnoredAppsDialog dialog;
        Qt::TextFormat format = Qt::AutoText;
        const QString missing = QStringLiteral("/no/such/<b>app</b>");
        QCOMPARE(
            add(dialog, missing, true, &format), QStringLiteral("Application \"%1\" does not exist.").arg(missing));
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(ignored().isEmpty());
        QVERIFY(!dialog.changed);
    }

    void cancelledPromptChangesNothing()
    {
        IgnoredAppsDialog dialog;
        QCOMPARE(add(dialog, app, false), QString());
        QVERIFY(ignored().isEmpty());
        QVERIFY(!dialog.changed);
    }

    void caseMakesAnotherPath()
    {
        const QString upper = dir.filePath(QStringLiteral("EDITOR"));
        QFile file(upper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        Registry::instance()->values[QStringLiteral("IgnoredApps")] = QStringList {app};
        IgnoredAppsDialog dialog;
        add(dialog, upper);
        QCOMPARE(ignored(), QStringList({app, upper}));
    }

    void removeTakesEveryOccurrence()
    {
        Registry::instance()->values[QStringLiteral("IgnoredApps")] = QStringList {"/a", "/b", "/a", "/A"};
        IgnoredAppsDialog dialog;
        select(dialog, 2);
        button(dialog, "btRemove")->click();
        QCOMPARE(rows(dialog), QStringList({"/b", "/A"}));
        QCOMPARE(ignored(), QStringList({"/b", "/A"}));
        QVERIFY(dialog.changed);
    }

    void removeWithoutSelectionStoresTheListBack()
    {
        Registry::instance()->values.remove(QStringLiteral("IgnoredApps"));
        IgnoredAppsDialog dialog;
        Registry::instance()->values.remove(QStringLiteral("IgnoredApps"));
        button(dialog, "btRemove")->click();
        QVERIFY(Registry::instance()->values.contains(QStringLiteral("IgnoredApps")));
        QVERIFY(!dialog.changed);
    }

    void addThenRemoveStillCountsAsChanged()
    {
        IgnoredAppsDialog dialog;
        add(dialog, app);
        select(dialog, 0);
        button(dialog, "btRemove")->click();
        QVERIFY(ignored().isEmpty());
        QVERIFY(dialog.changed);
    }
};

QTEST_MAIN(TestIgnoredAppsDialog)
#include "TestIgnoredAppsDialog.moc"
