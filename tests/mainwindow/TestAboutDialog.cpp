#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "KorviConfig.h"
#include "mainwindow/AboutDialog.h"

class TestAboutDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsBothFilePaths();
    void showsBuildTexts();
    void buildLine_data();
    void buildLine();
    void libraryNotice();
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

void TestAboutDialog::buildLine_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QString>("line");
    QTest::newRow("two-digit day") << QByteArray("Feb 23 2012") << QByteArray("16:10:59")
                                   << "Build on Feb 23 2012 at 16:10";
    QTest::newRow("padded day") << QByteArray("Mar  3 2026") << QByteArray("09:05:07")
                                << "Build on Mar 3 2026 at 09:05";
    QTest::newRow("midnight") << QByteArray("Dec 31 2025") << QByteArray("00:00:00") << "Build on Dec 31 2025 at 00:00";
}

void TestAboutDialog::buildLine()
{
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, time);
    QFETCH(QString, line);
    QCOMPARE(AboutDialog::buildLine(date.constData(), time.constData()), line);
}

void TestAboutDialog::libraryNotice()
{
    AboutDialog dialog;
    // The box tells when this very program was built, not a date of the form.
    const QString build = dialog.findChild<QLabel*>(QStringLiteral("label_4"))->text();
    QVERIFY(QRegularExpression(QStringLiteral("^Build on [A-Z][a-z]{2} \\d{1,2} \\d{4} at \\d\\d:\\d\\d$"))
                .match(build)
                .hasMatch());
    QVERIFY(build != QStringLiteral("Build on Feb 23 2012 at 16:10"));

    auto* notice = dialog.findChild<QLabel*>(QStringLiteral("label_6"));
    QTextDocument document;
    document.setHtml(notice->text());
    QCOMPARE(document.toPlainText(),
        QStringLiteral("This application uses Qt Library distributed under the \nLGPL v. 3 Licence."));
    // No font of its own: the text takes the dialog's, like the rest of the box.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QVERIFY(!format.hasProperty(QTextFormat::FontFamilies));
            QVERIFY(!format.hasProperty(QTextFormat::FontPointSize));
        }
    }
    QVERIFY(!document.rootFrame()->frameFormat().hasProperty(QTextFormat::FontFamilies));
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
