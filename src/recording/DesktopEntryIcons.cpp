#include "DesktopEntryIcons.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace {

struct DesktopEntry
{
    QString exec;
    QString tryExec;
    QString icon;
    bool hidden = false;
};

// The escapes of desktop entry string values.
QString unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        if (ch != QLatin1Char('\\') || i + 1 == value.size()) {
            out += ch;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

DesktopEntry readEntry(const QString& fileName)
{
    DesktopEntry entry;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream in(&file);
    bool inMainGroup = false;
    QString line;
    while (in.readLineInto(&line)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            inMainGroup = trimmed == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = trimmed.left(eq).trimmed();
        const QString value = trimmed.mid(eq + 1).trimmed();
        if (key == QLatin1String("Exec"))
            entry.exec = unescaped(value);
        else if (key == QLatin1String("TryExec"))
            entry.tryExec = unescaped(value);
        else if (key == QLatin1String("Icon"))
            entry.icon = unescaped(value);
        else if (key == QLatin1String("Hidden"))
            entry.hidden = value == QLatin1String("true");
    }
    return entry;
}

QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

} // namespace

QIcon DesktopEntryIcons::iconForFile(const QString& path)
{
    QIcon generic(QStringLiteral(":/icons/res/app.png"));
    if (path.isEmpty() || !QFile::exists(path))
        return generic;
    const QString name = iconNameFor(path, QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    if (!name.isEmpty()) {
        QIcon icon = iconNamed(name);
        if (!icon.isNull())
            return icon;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const QIcon own = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return own.isNull() ? generic : own;
}

QString DesktopEntryIcons::iconNameFor(const QString& path, const QStringList& applicationDirs)
{
    const QString target = canonical(path);
    const QString fileName = QFileInfo(path).fileName();
    QString byFileName;
    // An entry in an earlier dir hides the one with the same id in later dirs.
    QSet<QString> seen;
    for (const QString& dirPath : applicationDirs) {
        const QDir dir(dirPath);
        QStringList files;
        QDirIterator it(dirPath, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString& file : std::as_const(files)) {
            QString id = dir.relativeFilePath(file);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const DesktopEntry entry = readEntry(file);
            if (entry.hidden || entry.icon.isEmpty())
                continue;
            for (const QString& program : {execProgram(entry.exec), entry.tryExec}) {
                if (program.isEmpty())
                    continue;
                const QString found = QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
                if (!found.isEmpty() && canonical(found) == target)
                    return entry.icon;
                // Wrapper scripts in PATH start programs installed elsewhere under the same name.
                if (byFileName.isEmpty() && QFileInfo(program).fileName() == fileName)
                    byFileName = entry.icon;
            }
        }
    }
    return byFileName;
}

QString DesktopEntryIcons::execProgram(const QString& exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar ch = exec.at(i);
        if (quoted) {
            if (ch == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec.at(++i);
            else if (ch == QLatin1Char('"'))
                quoted = false;
            else
                word += ch;
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (ch.isSpace()) {
            if (inWord) {
                words << word;
                word.clear();
                inWord = false;
                // The program is known once a word that is neither env nor an assignment is read.
                if (words.last() != QLatin1String("env") && !words.last().contains(QLatin1Char('=')))
                    break;
            }
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    qsizetype first = 0;
    if (!words.isEmpty() && words.first() == QLatin1String("env")) {
        first = 1;
        while (first < words.size() && words.at(first).contains(QLatin1Char('=')))
            ++first;
    }
    return first < words.size() ? words.at(first) : QString();
}

QIcon DesktopEntryIcons::iconNamed(const QString& name)
{
    if (QDir::isAbsolutePath(name))
        return QFile::exists(name) ? QIcon(name) : QIcon();
    QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull())
        return icon;
    // Older programs still put their icon only in pixmaps/.
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& dir : dataDirs) {
        for (const char* suffix : {"", ".png", ".svg", ".xpm"}) {
            const QString file = dir + QLatin1String("/pixmaps/") + name + QLatin1String(suffix);
            if (QFileInfo(file).isFile())
                return QIcon(file);
        }
    }
    return QIcon();
}
