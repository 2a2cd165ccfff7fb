#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "core/DatabaseFile.h"

namespace {
const QByteArray header("SQLite format 3", 16);

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

// What the program takes for a database file that was lost while it had it open.
class TestDatabaseFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path;

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        path = dir.filePath(QStringLiteral("korvidesk.sqlite"));
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
            QVERIFY(QFile::remove(dir.filePath(name)));
        }
        QVERIFY(write(path, header + QByteArray(4080, '\0')));
    }

    void state_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<DatabaseFile::State>("state");
        QTest::newRow("unchanged") << "" << DatabaseFile::State::Same;
        QTest::newRow("grown in place") << "append" << DatabaseFile::State::Same;
        QTest::newRow("removed") << "remove" << DatabaseFile::State::Gone;
        QTest::newRow("emptied") << "empty" << DatabaseFile::State::Gone;
        QTest::newRow("overwritten in place") << "garbage" << DatabaseFile::State::Replaced;
        QTest::newRow("another database moved over it") << "move" << DatabaseFile::State::Replaced;
        QTest::newRow("a folder in its place") << "folder" << DatabaseFile::State::Replaced;
    }

    void state()
    {
        QFETCH(QString, change);
        QFETCH(DatabaseFile::State, state);
        DatabaseFile file;
        file.remember(path);
        if (change == QLatin1String("append")) {
            QFile grown(path);
            QVERIFY(grown.open(QIODevice::Append));
            QVERIFY(grown.write(QByteArray(4096, 'x')) == 4096);
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("empty")) {
            QVERIFY(write(path, QByteArray()));
        } else if (change == QLatin1String("garbage")) {
            QVERIFY(write(path, QByteArray(8192, 'g')));
        } else if (change == QLatin1String("move")) {
            const QString other = dir.filePath(QStringLiteral("other.sqlite"));
            QVERIFY(write(other, header + QByteArray(4080, '\0')));
            QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        } else if (change == QLatin1String("folder")) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        }
        QCOMPARE(file.state(), state);
        if (change == QLatin1String("folder")) {
            QVERIFY(QDir().rmdir(path));
        }
    }

    void nothingNotedIsSame()
    {
        QCOMPARE(DatabaseFile().state(), DatabaseFile::State::Same);
        DatabaseFile file;
        file.remember(path);
        file.forget();
        QVERIFY(QFile::remove(path));
        QCOMPARE(file.state(), DatabaseFile::State::Same);
    }

    // The log and index noted go; one that another program made since stays. SQLite holds the
    // noted ones open, so that no new file can take their inode numbers.
    void leftoversAreOnlyTheNotedOnes()
    {
        const QString wal = path + QStringLiteral("-wal");
        const QString shm = path + QStringLiteral("-shm");
        QVERIFY(write(wal, "log"));
        QVERIFY(write(shm, "index"));
        DatabaseFile file;
        file.remember(path);
        QFile held(shm);
        QVERIFY(held.open(QIODevice::ReadOnly));
        QVERIFY(QFile::remove(shm));
        QVERIFY(write(shm, "another program's index"));
        file.removeLeftovers();
        QVERIFY(!QFile::exists(wal));
        QVERIFY(QFile::exists(shm));
        QVERIFY(QFile::exists(path));
    }

    void recoveryPathIsNew()
    {
        const QDateTime at(QDate(2026, 3, 9), QTime(10, 0, 30));
        const QString first = dir.filePath(QStringLiteral("korvidesk-recovered-2026-03-09-100030.sqlite"));
        QCOMPARE(DatabaseFile::recoveryPath(path, at), first);
        QVERIFY(write(first, header));
        const QString second = dir.filePath(QStringLiteral("korvidesk-recovered-2026-03-09-100030-2.sqlite"));
        QCOMPARE(DatabaseFile::recoveryPath(path, at), second);
        // A log left without its file still takes the name.
        QVERIFY(write(second + QStringLiteral("-wal"), "log"));
        QCOMPARE(DatabaseFile::recoveryPath(path, at),
            dir.filePath(QStringLiteral("korvidesk-recovered-2026-03-09-100030-3.sqlite")));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseFile)
#include "TestDatabaseFile.moc"
