#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "KorviConfig.h"
#include "mainwindow/AboutDialog.h"

class TestAboutDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsBothFilePaths();
    void showsBuildTexts();
    void eachClickAsksForOneCheck();
    void closeButtonRejects();

private:
    QTemporaryDir home;
};

void TestAboutDialog::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
}

void TestAboutDialog::showsBothFilePaths()
{
    AboutDialog dialog;
    const QString text = dialog.findChild<QLabel*>(QStringLiteral("label_files"))->text();
    const QString dir = home.path() + QStringLiteral("/KorviDesk");
    QCOMPARE(text, QStringLiteral("INI File:\n%1/korvidesk.ini\nSQLite File:\n%1/korvidesk.sqlite").arg(dir));
    QCOMPARE(text.split(QLatin1Char('\n')).size(), 4);
    // Showing the paths neither makes nor opens anything.
    QVERIFY(!QDir(dir).exists());
}

void TestAboutDialog::showsBuildTexts()
{
    AboutDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("Korvi Desk " KORVI_VERSION));
    auto* site = dialog.findChild<QLabel*>(QStringLiteral("label_5"));
    QCOMPARE(site->text(), QStringLiteral("<a href=\"" KORVI_SITE_URL "/\">" KORVI_SITE_URL "</a>"));
    QVERIFY(site->openExternalLinks());
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("btnCheckForUpdates"))->text(),
        QStringLiteral("Check for Updates..."));
}

void TestAboutDialog::eachClickAsksForOneCheck()
{
    AboutDialog dialog;
    dialog.show();
    QSignalSpy spy(&dialog, &AboutDialog::checkForUpdates);
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("btnCheckForUpdates"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QVERIFY(dialog.isVisible());
}

void TestAboutDialog::closeButtonRejects()
{
    AboutDialog dialog;
    dialog.show();
    QSignalSpy spy(&dialog, &AboutDialog::checkForUpdates);
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(TestAboutDialog)
#include "TestAboutDialog.moc"
