#include <QtTest>

#include <memory>

#include "views/TreeItem.h"

namespace {
// A root with four header values and one child per label, each with its hidden time.
std::unique_ptr<TreeItem> rootWith(const QStringList& labels, const QList<QVariant>& times = {})
{
    auto root = std::make_unique<TreeItem>(QList<QVariant> {"h0", "h1", "", ""});
    for (int i = 0; i < labels.size(); ++i) {
        auto* item = new TreeItem(QList<QVariant> {labels.at(i), QString()}, root.get());
        if (i < times.size() && times.at(i).isValid())
            item->setHiddenData(QStringLiteral("time"), times.at(i));
        item->setHiddenData(QStringLiteral("n"), i);
        root->appendChild(item);
    }
    return root;
}

QStringList labelsOf(TreeItem* parent)
{
    QStringList labels;
    for (int i = 0; i < parent->childCount(); ++i)
        labels << parent->child(i)->data(0).toString();
    return labels;
}
} // namespace

class TestTreeItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boundsOfChildrenAndValues()
    {
        auto root = rootWith({"a", "b"});
        QVERIFY(!root->child(-1));
        QVERIFY(!root->child(2));
        TreeItem* a = root->child(0);
        QCOMPARE(a->columnCount(), 4);
        QVERIFY(!a->data(3).isValid());
        QVERIFY(!a->setData(3, "x"));
        QVERIFY(!a->setData(-1, "x"));
        QVERIFY(a->setData(1, "x"));
        QCOMPARE(a->data(1).toString(), QStringLiteral("x"));
        QVERIFY(!a->hiddenData(QStringLiteral("missing")).isValid());
        QCOMPARE(root->row(), 0);
        QCOMPARE(root->child(1)->row(), 1);
        TreeItem orphan(QList<QVariant> {"o"}, root.get());
        QCOMPARE(orphan.row(), -1);
    }

    void insertAndRemoveChildren()
    {
        auto root = rootWith({"a"});
        QVERIFY(root->insertChildren(1, 2, 4));
        QCOMPARE(root->childCount(), 3);
        QCOMPARE(root->child(2)->parent(), root.get());
        QVERIFY(!root->child(2)->data(0).isValid());
        QVERIFY(root->child(2)->setData(3, "last"));
        QVERIFY(!root->insertChildren(4, 1, 4));
        QVERIFY(!root->insertChildren(-1, 1, 4));
        QVERIFY(root->insertChildren(0, 0, 4));
        QCOMPARE(root->childCount(), 3);
        QVERIFY(root->removeChildren(0, 0));
        QVERIFY(!root->removeChildren(2, 2));
        QVERIFY(!root->removeChildren(-1, 1));
        QCOMPARE(root->childCount(), 3);
        QVERIFY(root->removeChildren(1, 2));
        QCOMPARE(labelsOf(root.get()), QStringList {"a"});
    }

    void sortChildItems_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<QVariant>>("times");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");

        const QList<QVariant> none;
        QTest::newRow("labels ascending ignore case")
            << QStringList {"cherry", "apple", "Banana"} << none << 0 << int(Qt::AscendingOrder)
            << QStringList {"apple", "Banana", "cherry"};
        QTest::newRow("labels descending ignore case")
            << QStringList {"apple", "cherry", "Banana"} << none << 0 << int(Qt::DescendingOrder)
            << QStringList {"cherry", "Banana", "apple"};
        QTest::newRow("labels by character code, not locale") << QStringList {"b", "_x", "a",
            "Z"} << none << 0 << int(Qt::AscendingOrder) << QStringList {"_x", "a", "b", "Z"};
        QTest::newRow("accented letter after plain ones") << QStringList {"\u00e9t\u00e9", "fall",
            "Eve"} << none << 0 << int(Qt::AscendingOrder) << QStringList {"Eve", "fall", "\u00e9t\u00e9"};
        QTest::newRow("hour rows sort as text")
            << QStringList {"9:00 - 10:00", "10:00 - 11:00"} << none << 0 << int(Qt::AscendingOrder)
            << QStringList {"10:00 - 11:00", "9:00 - 10:00"};
        QTest::newRow("prefix is smaller") << QStringList {"Mailbox", "mail"} << none << 0 << int(Qt::AscendingOrder)
                                           << QStringList {"mail", "Mailbox"};
        QTest::newRow("times descending") << QStringList {"a", "b", "c"} << QList<QVariant> {30, 120, 45} << 1
                                          << int(Qt::DescendingOrder) << QStringList {"b", "c", "a"};
        QTest::newRow("column 2 sorts by time") << QStringList {"a", "b", "c"} << QList<QVariant> {30, 120, 45} << 2
                                                << int(Qt::AscendingOrder) << QStringList {"a", "c", "b"};
        QTest::newRow("column 3 sorts by time") << QStringList {"a", "b", "c"} << QList<QVariant> {30, 120, 45} << 3
                                                << int(Qt::DescendingOrder) << QStringList {"b", "c", "a"};
        QTest::newRow("missing time counts as 0")
            << QStringList {"a", "b", "c"} << QList<QVariant> {10, QVariant(), QStringLiteral("x")} << 1
            << int(Qt::AscendingOrder) << QStringList {"b", "c", "a"};
    }

    void sortChildItems()
    {
        QFETCH(QStringList, labels);
        QFETCH(QList<QVariant>, times);
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        auto root = rootWith(labels, times);
        root->sortChildItems(column, Qt::SortOrder(order));
        QCOMPARE(labelsOf(root.get()), expected);
    }

    void sortIsStableInBothDirections_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::newRow("label ascending") << 0 << int(Qt::AscendingOrder);
        QTest::newRow("label descending") << 0 << int(Qt::DescendingOrder);
        QTest::newRow("time ascending") << 1 << int(Qt::AscendingOrder);
        QTest::newRow("time descending") << 1 << int(Qt::DescendingOrder);
    }

    void sortIsStableInBothDirections()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        // Equal keys: same label apart from case, same time.
        auto root = rootWith({"Mail", "mail", "MAIL"}, {5, 5, 5});
        root->sortChildItems(column, Qt::SortOrder(order));
        QList<int> ids;
        for (int i = 0; i < root->childCount(); ++i)
            ids << root->child(i)->hiddenData(QStringLiteral("n")).toInt();
        QCOMPARE(ids, (QList<int> {0, 1, 2}));
    }

    void sortReachesEveryLevel()
    {
        auto root = rootWith({"b", "a"});
        for (int i = 0; i < 2; ++i) {
            TreeItem* app = root->child(i);
            for (const char* label : {"z", "y", "x"})
                app->appendChild(new TreeItem(QList<QVariant> {QString::fromLatin1(label)}, app));
            app->child(0)->appendChild(new TreeItem(QList<QVariant> {"2"}, app->child(0)));
            app->child(0)->appendChild(new TreeItem(QList<QVariant> {"1"}, app->child(0)));
        }
        root->sortChildItems(0, Qt::AscendingOrder);
        QCOMPARE(labelsOf(root.get()), (QStringList {"a", "b"}));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(labelsOf(root->child(i)), (QStringList {"x", "y", "z"}));
            QCOMPARE(labelsOf(root->child(i)->child(2)), (QStringList {"1", "2"}));
        }
    }
};

QTEST_GUILESS_MAIN(TestTreeItem)
#include "TestTreeItem.moc"
