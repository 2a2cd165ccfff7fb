#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "recording/DesktopEntryIcons.h"
#include "recording/Probes.h"

namespace {

QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage filled(Qt::GlobalColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestDesktopEntryIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void execProgram_data();
    void execProgram();
    void iconNameFor_data();
    void iconNameFor();
    void iconFromEntry_data();
    void iconFromEntry();
    void genericIcon_data();
    void genericIcon();

private:
    QTemporaryDir m_dir;
    QString m_userApps;
    QString m_systemApps;
    QString m_program;
};

void TestDesktopEntryIcons::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Only our own entries and icons: the machine's must not decide the results.
    const QString root = m_dir.path();
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/user"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + "/system"));
    qputenv("PATH", QFile::encodeName(root + "/bin"));
    m_userApps = root + "/user/applications";
    m_systemApps = root + "/system/applications";
    for (const QString& dir : {m_userApps, m_systemApps + "/vendor", root + "/bin", root + "/user/pixmaps"})
        QVERIFY(QDir().mkpath(dir));
    m_program = root + "/bin/korvi-fake-app";
    QVERIFY(writeFile(m_program, "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(filled(Qt::red).save(root + "/red.png"));
    QVERIFY(filled(Qt::blue).save(root + "/user/pixmaps/korvi-blue.png"));
}

void TestDesktopEntryIcons::execProgram_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("program");
    QTest::newRow("path and field code") << "/usr/bin/editor %U"
                                         << "/usr/bin/editor";
    QTest::newRow("bare name") << "editor"
                               << "editor";
    QTest::newRow("quoted path with blanks") << "\"/opt/My Editor/run\" --new"
                                             << "/opt/My Editor/run";
    QTest::newRow("escaped quote inside quotes") << "\"/opt/a \\\"b\\\"/run\" x"
                                                 << "/opt/a \"b\"/run";
    QTest::newRow("env and assignments") << "env LANG=C GDK_BACKEND=x11 editor --x"
                                         << "editor";
    QTest::newRow("leading blanks") << "   editor   file"
                                    << "editor";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("env alone") << "env A=1"
                               << "";
}

void TestDesktopEntryIcons::execProgram()
{
    QFETCH(QString, exec);
    QFETCH(QString, program);
    QCOMPARE(DesktopEntryIcons::execProgram(exec), program);
}

void TestDesktopEntryIcons::iconNameFor_data()
{
    QTest::addColumn<QString>("userEntry");
    QTest::addColumn<QString>("systemEntry");
    QTest::addColumn<QString>("icon");
    QTest::newRow("Exec names the path") << ""
                                         << "Exec=@EXE@ %F\nIcon=by-path"
                                         << "by-path";
    QTest::newRow("TryExec names the path") << ""
                                            << "Exec=launcher\nTryExec=@EXE@\nIcon=by-try"
                                            << "by-try";
    QTest::newRow("bare name found in PATH") << ""
                                             << "Exec=korvi-fake-app --new\nIcon=by-name"
                                             << "by-name";
    QTest::newRow("same file name installed elsewhere") << ""
                                                        << "Exec=/nonexistent/korvi-fake-app\nIcon=by-file-name"
                                                        << "by-file-name";
    QTest::newRow("another program") << ""
                                     << "Exec=/usr/bin/something-else\nIcon=other"
                                     << "";
    QTest::newRow("user entry overrides the system one") << "Exec=@EXE@\nIcon=user"
                                                         << "Exec=@EXE@\nIcon=system"
                                                         << "user";
    QTest::newRow("user entry hides the system one") << "Exec=@EXE@\nIcon=user\nHidden=true"
                                                     << "Exec=@EXE@\nIcon=system"
                                                     << "";
    QTest::newRow("translated keys and other groups ignored")
        << ""
        << "Exec=@EXE@\nIcon[de]=german\nIcon=main\n\n[Desktop Action New]\nIcon=action"
        << "main";
    QTest::newRow("entry without an icon") << ""
                                           << "Exec=@EXE@"
                                           << "";
}

void TestDesktopEntryIcons::iconNameFor()
{
    QFETCH(QString, userEntry);
    QFETCH(QString, systemEntry);
    QFETCH(QString, icon);
    // Both files have the id vendor-korvi.desktop.
    const QString userFile = m_userApps + "/vendor-korvi.desktop";
    const QString systemFile = m_systemApps + "/vendor/korvi.desktop";
    QFile::remove(userFile);
    QFile::remove(systemFile);
    const auto write = [this](const QString& file, QString entry) {
        entry.replace("@EXE@", m_program);
        return entry.isEmpty() || writeFile(file, ("[Desktop Entry]\nType=Application\n" + entry + "\n").toUtf8());
    };
    QVERIFY(write(userFile, userEntry));
    QVERIFY(write(systemFile, systemEntry));
    QCOMPARE(DesktopEntryIcons::iconNameFor(m_program, {m_userApps, m_systemApps}), icon);
}

void TestDesktopEntryIcons::iconFromEntry_data()
{
    QTest::addColumn<QString>("iconValue");
    QTest::addColumn<QImage>("image");
    QTest::newRow("icon file") << m_dir.path() + "/red.png" << filled(Qt::red);
    QTest::newRow("icon name found in pixmaps") << "korvi-blue" << filled(Qt::blue);
}

void TestDesktopEntryIcons::iconFromEntry()
{
    QFETCH(QString, iconValue);
    QFETCH(QImage, image);
    QFile::remove(m_systemApps + "/vendor/korvi.desktop");
    QVERIFY(writeFile(m_userApps + "/vendor-korvi.desktop",
        ("[Desktop Entry]\nExec=" + m_program + "\nIcon=" + iconValue + "\n").toUtf8()));
    QCOMPARE(imageOf(macIconForFile(m_program)), image);
}

void TestDesktopEntryIcons::genericIcon_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty path") << "";
    QTest::newRow("deleted program") << m_dir.path() + "/bin/deleted-app";
    QTest::newRow("program without an entry or type icon") << m_dir.path() + "/red.png";
}

void TestDesktopEntryIcons::genericIcon()
{
    QFETCH(QString, path);
    QFile::remove(m_userApps + "/vendor-korvi.desktop");
    QFile::remove(m_systemApps + "/vendor/korvi.desktop");
    if (!QFile::exists(":/icons/res/app.png"))
        QSKIP("the generic application icon is not in the resources yet");
    QCOMPARE(imageOf(macIconForFile(path)), imageOf(QIcon(":/icons/res/app.png")));
}

QTEST_MAIN(TestDesktopEntryIcons)
#include "TestDesktopEntryIcons.moc"
