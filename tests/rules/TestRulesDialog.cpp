#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include "ModalAnswerer.h"
#include "RulesDatabase.h"
#include "core/Registry.h"
#include "mainwindow/MainWindow.h"
#include "rules/RulesDialog.h"

// The rules list: what it shows, what it asks of the main window and how it
// follows the stored rules afterwards; and the words that describe a rule.
class TestRulesDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RulesDatabase> db;
    int mail = 0;
    int preview = 0;

    static int add(const QString& name, const QList<int>& apps, const QString& titleRule = QStringLiteral("and"),
        const QString& title = QString(), const QString& dateRule = QStringLiteral("always"))
    {
        return MainWindow::addDbRule(
            name, apps, titleRule, title, dateRule, QDate(2012, 3, 5), QDate(2012, 3, 9), 4, 15);
    }
    static QListWidget* list(RulesDialog& dialog) { return dialog.findChild<QListWidget*>(QStringLiteral("rules")); }
    static QPushButton* button(RulesDialog& dialog, const char* name)
    {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }
    static QStringList names(RulesDialog& dialog)
    {
        QStringList result;
        for (int i = 0; i < list(dialog)->count(); ++i) {
            result << list(dialog)->item(i)->text();
        }
        return result;
    }
    static int currentId(RulesDialog& dialog)
    {
        QListWidgetItem* item = list(dialog)->currentItem();
        return item ? item->data(Qt::UserRole).toInt() : 0;
    }
    static QString description(RulesDialog& dialog)
    {
        return dialog.findChild<QTextBrowser*>(QStringLiteral("description"))->toPlainText();
    }
    static QStringList links(RulesDialog& dialog)
    {
        QStringList result;
        const QTextDocument* doc = dialog.findChild<QTextBrowser*>(QStringLiteral("description"))->document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isAnchor())
                    result << it.fragment().text();
            }
        }
        return result;
    }
    // Stands in for the main window's slots, which change the store.
    static void connectStore(RulesDialog& dialog)
    {
        connect(&dialog, &RulesDialog::signalRemoveRule, &MainWindow::removeDbRule);
        connect(&dialog, &RulesDialog::signalActivateRule, &MainWindow::activateDbRule);
        connect(&dialog, &RulesDialog::signalMoveRule, &MainWindow::moveDbRule);
        connect(&dialog, &RulesDialog::signalDuplicateRule, &MainWindow::duplicateDbRule);
    }

private Q_SLOTS:
    void init()
    {
        db = std::make_unique<RulesDatabase>();
        QVERIFY(db->isOpen());
        mail = db->addApp(QStringLiteral("/usr/bin/mail"), QStringLiteral("Mail"));
        preview = db->addApp(QStringLiteral("/usr/bin/preview"), QStringLiteral("Preview"));
        Registry::instance()->values.remove(QStringLiteral("mapTaskNames"));
        Registry::instance()->values.remove(QStringLiteral("mapProjectNames"));
    }
    void cleanup() { db.reset(); }

    void listsEveryRuleInOrder()
    {
        add(QStringLiteral("A"), {mail});
        const int off = add(QStringLiteral("B"), {});
        add(QStringLiteral("C"), {mail});
        MainWindow::activateDbRule(off, false);
        MainWindow::moveDbRule(3, -1);
        RulesDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("RulesDialog"));
        QCOMPARE(names(dialog), QStringList({"A", "C", "B"}));
        QCOMPARE(list(dialog)->item(2)->checkState(), Qt::Unchecked);
        QCOMPARE(list(dialog)->item(0)->checkState(), Qt::Checked);
        QCOMPARE(currentId(dialog), 1);
        dialog.selectRule(off);
        QCOMPARE(currentId(dialog), off);
        dialog.selectRule(99);
        QCOMPARE(currentId(dialog), off);
    }

    void emptyList()
    {
        RulesDialog dialog;
        QSignalSpy edits(&dialog, &RulesDialog::signalEditRuleDialog);
        QSignalSpy applies(&dialog, &RulesDialog::signalApplyRules);
        QCOMPARE(list(dialog)->count(), 0);
        QVERIFY(description(dialog).isEmpty());
        for (const char* name :
            {"btnAdd", "btnEdit", "btnRemove", "btnDuplicate", "btnUp", "btnDown", "btnApplyRules"}) {
            QVERIFY2(button(dialog, name)->isEnabled(), name);
        }
        button(dialog, "btnEdit")->click();
        QCOMPARE(edits.count(), 0);
        button(dialog, "btnApplyRules")->click();
        QCOMPARE(applies.count(), 1);
    }

    void movesKeepTheRuleCurrent()
    {
        add(QStringLiteral("A"), {mail});
        add(QStringLiteral("B"), {mail});
        add(QStringLiteral("C"), {mail});
        RulesDialog dialog;
        connectStore(dialog);
        QSignalSpy moves(&dialog, &RulesDialog::signalMoveRule);
        dialog.selectRule(2);
        button(dialog, "btnUp")->click();
        QCOMPARE(names(dialog), QStringList({"B", "A", "C"}));
        QCOMPARE(currentId(dialog), 2);
        button(dialog, "btnUp")->click();
        QCOMPARE(names(dialog), QStringList({"B", "A", "C"}));
        QCOMPARE(currentId(dialog), 2);
        dialog.selectRule(3);
        button(dialog, "btnDown")->click();
        QCOMPARE(currentId(dialog), 3);
        QCOMPARE(moves.count(), 3);
        QCOMPARE(moves.at(2), QVariantList({3, 1}));
    }

    void removeAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void removeAsksFirst()
    {
        QFETCH(bool, yes);
        add(QStringLiteral("A"), {mail});
        add(QStringLiteral("B"), {mail});
        RulesDialog dialog;
        connectStore(dialog);
        dialog.selectRule(2);
        QString asked;
        ModalAnswerer answer([&asked, yes](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            asked = box->windowTitle() + QLatin1Char('/') + box->text();
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        button(dialog, "btnRemove")->click();
        QCOMPARE(asked, QStringLiteral("Confirm remove/Are you sure you want to remove this rule?"));
        QCOMPARE(names(dialog), yes ? QStringList({"A"}) : QStringList({"A", "B"}));
        QCOMPARE(currentId(dialog), yes ? 1 : 2);
    }

    void removingTheLastRuleDisablesButtons()
    {
        add(QStringLiteral("A"), {mail});
        RulesDialog dialog;
        connectStore(dialog);
        ModalAnswerer answer(
            [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
        button(dialog, "btnRemove")->click();
        QCOMPARE(list(dialog)->count(), 0);
        QVERIFY(description(dialog).isEmpty());
        for (const char* name : {"btnEdit", "btnRemove", "btnUp", "btnDown", "btnApplyRules"}) {
            QVERIFY2(!button(dialog, name)->isEnabled(), name);
        }
        QVERIFY(button(dialog, "btnAdd")->isEnabled());
        QVERIFY(button(dialog, "btnDuplicate")->isEnabled());
    }

    void duplicateGoesLastAndOn()
    {
        const int off = add(QStringLiteral("A"), {mail});
        add(QStringLiteral("B"), {mail});
        MainWindow::activateDbRule(off, false);
        RulesDialog dialog;
        connectStore(dialog);
        button(dialog, "btnDuplicate")->click();
        QCOMPARE(names(dialog), QStringList({"A", "B", "Copy of A"}));
        QCOMPARE(list(dialog)->item(2)->checkState(), Qt::Checked);
        QCOMPARE(list(dialog)->currentRow(), 2);
    }

    void newAndEditRefresh()
    {
        add(QStringLiteral("A"), {mail});
        add(QStringLiteral("B"), {mail});
        RulesDialog dialog;
        connect(&dialog, &RulesDialog::signalAddRuleDialog, [this] { add(QStringLiteral("C"), {mail}); });
        connect(&dialog, &RulesDialog::signalEditRuleDialog, [](int id) {
            MainWindow::updateDbRule(id, QStringLiteral("edited"), {1}, QStringLiteral("and"), QString(),
                QStringLiteral("always"), QDate(), QDate(), 0, 0);
        });
        button(dialog, "btnAdd")->click();
        QCOMPARE(names(dialog), QStringList({"A", "B", "C"}));
        QCOMPARE(list(dialog)->currentRow(), 2);
        dialog.selectRule(2);
        button(dialog, "btnEdit")->click();
        QCOMPARE(names(dialog), QStringList({"A", "edited", "C"}));
        QCOMPARE(currentId(dialog), 2);
    }

    void linkEditsTheSelectedRule()
    {
        add(QStringLiteral("A"), {mail});
        add(QStringLiteral("B"), {mail});
        RulesDialog dialog;
        QSignalSpy edits(&dialog, &RulesDialog::signalEditRuleDialog);
        dialog.selectRule(2);
        QMetaObject::invokeMethod(&dialog, "on_description_anchorClicked", Q_ARG(QUrl, QUrl(QStringLiteral("#x"))));
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.at(0).at(0).toInt(), 2);
        QCOMPARE(currentId(dialog), 2);
    }

    void checkBoxTurnsRulesOnAndOff()
    {
        add(QStringLiteral("A"), {mail});
        RulesDialog dialog;
        connectStore(dialog);
        QSignalSpy activations(&dialog, &RulesDialog::signalActivateRule);
        QListWidgetItem* item = list(dialog)->item(0);
        item->setCheckState(Qt::Unchecked);
        QVERIFY(description(dialog).startsWith(QStringLiteral("This rule is currently turned off.")));
        item->setText(QStringLiteral("renamed"));
        item->setCheckState(Qt::Checked);
        QCOMPARE(activations.count(), 2);
        QCOMPARE(activations.at(0), QVariantList({1, false}));
        QCOMPARE(activations.at(1), QVariantList({1, true}));
        QCOMPARE(MainWindow::readDbRule(1).value(QStringLiteral("active")).toInt(), 1);
        QVERIFY(description(dialog).startsWith(QStringLiteral("Apply this rule for time entries")));
        dialog.refresh();
        QCOMPARE(activations.count(), 2);
    }

    void describes_data()
    {
        QTest::addColumn<QString>("titleRule");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("dateRule");
        QTest::addColumn<QString>("titleLink");
        QTest::addColumn<QString>("dateLink");

        // The dates in their long form in the pinned locale.
        const QString from = QStringLiteral("Monday, March 5, 2012");
        const QString to = QStringLiteral("Friday, March 9, 2012");
        QTest::newRow("and") << "and"
                             << "invoice \"March 2012\""
                             << "always"
                             << "contains 'invoice' and 'March 2012'"
                             << "any date";
        QTest::newRow("or") << "or"
                            << "a b"
                            << "before"
                            << "contains 'a' or 'b'"
                            << "before '" + to + "'";
        QTest::newRow("no words") << "or"
                                  << "  \""
                                  << "after"
                                  << "contains anything"
                                  << "after '" + from + "'";
        QTest::newRow("exact") << "exact"
                               << "\"x\" 'y'"
                               << "between"
                               << "is '\"x\" 'y''"
                               << "between '" + from + "' and '" + to + "'";
        QTest::newRow("regexp") << "regexp"
                                << "^In.*"
                                << "always"
                                << "matches regular expression '^In.*'"
                                << "any date";
        QTest::newRow("markup shows as text") << "exact"
                                              << "<b>Q&A</b>"
                                              << "always"
                                              << "is '<b>Q&A</b>'"
                                              << "any date";
    }

    void describes()
    {
        QFETCH(QString, titleRule);
        QFETCH(QString, title);
        QFETCH(QString, dateRule);
        QFETCH(QString, titleLink);
        QFETCH(QString, dateLink);
        Registry::instance()->values[QStringLiteral("mapTaskNames")] = QVariantMap {{"15", "Book<i>keeping</i>"}};
        add(QStringLiteral("R"), {preview, mail, mail}, titleRule, title, dateRule);
        RulesDialog dialog;
        QCOMPARE(links(dialog),
            QStringList({"'Mail' or 'Mail' or 'Preview'", titleLink, dateLink, "'Book<i>keeping</i>'", "'#4'"}));
        // Plain text turns the non-breaking blanks of the indent into blanks.
        const QString nbsp = QStringLiteral("  ");
        QCOMPARE(description(dialog),
            QStringLiteral("Apply this rule for time entries\nWhere Application is 'Mail' or 'Mail' or 'Preview'\n")
                + nbsp + QStringLiteral("and Where the window title ") + titleLink + QLatin1Char('\n') + nbsp
                + QStringLiteral("and Where entry date is ") + dateLink
                + QStringLiteral("\nLink with task 'Book<i>keeping</i>' from project '#4'\n"));
    }

    void unknownModesAddOnlyLeadIns()
    {
        add(QStringLiteral("R"), {}, QStringLiteral("AND"), QStringLiteral("x"), QStringLiteral("later"));
        RulesDialog dialog;
        QCOMPARE(links(dialog), QStringList({"''", "'#15'", "'#4'"}));
        QVERIFY(description(dialog).contains(QStringLiteral("window title   and Where entry date is Link with task")));
    }

    void unknownRuleShowsNothing()
    {
        add(QStringLiteral("R"), {mail});
        RulesDialog dialog;
        QVERIFY(!description(dialog).isEmpty());
        dialog.showRuleDescription(77);
        QVERIFY(description(dialog).isEmpty());
        QVERIFY(!Registry::instance()->values.contains(QStringLiteral("mapTaskNames")));
    }
};

int main(int argc, char** argv)
{
    // Dates are described in the system's long form; these tests read them in one locale.
    qputenv("LC_ALL", "en_US.UTF-8");
    QApplication app(argc, argv);
    TestRulesDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestRulesDialog.moc"
