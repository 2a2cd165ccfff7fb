#include "util.h"

#include <QFile>
#include <QRegularExpression>
#include <QTime>

#include "recording/Probes.h"

namespace {

const QString idlePath = QStringLiteral("korvi://idle");

QIcon awayIcon()
{
    return QIcon(QStringLiteral(":/icons/res/away.png"));
}

} // namespace

int util::get_idle_time()
{
    return macIdleTime();
}

QString util::format_time(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const int rest = int(seconds - hours * 3600);
    const int minutes = rest / 60;
    const int secs = rest - minutes * 60;
    // Every row of a loaded day shows one of these: written straight into one buffer.
    char16_t text[40];
    char16_t* end = text;
    const auto put = [&end](qint64 value, char16_t unit) {
        if (value < 0)
            *end++ = u'-';
        quint64 magnitude = value < 0 ? 0u - quint64(value) : quint64(value);
        char16_t digits[20];
        int count = 0;
        do {
            digits[count++] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0)
            *end++ = digits[--count];
        *end++ = u' ';
        *end++ = unit;
    };
    if (hours != 0) {
        put(hours, u'h');
        *end++ = u' ';
    }
    if (hours != 0 || minutes != 0) {
        put(minutes, u'm');
        *end++ = u' ';
    }
    put(secs, u's');
    return QString(reinterpret_cast<const QChar*>(text), end - text);
}

QString util::cleanupPhotoshopTitle(const QString& title)
{
    // Without the Unicode option \s misses the no-break space editors put in titles.
    static const QRegularExpression zoom(
        QStringLiteral("\\s@\\s[\\d\\.,]+"), QRegularExpression::UseUnicodePropertiesOption);
    QString result = title;
    const QRegularExpressionMatch match = zoom.match(result);
    if (match.hasMatch()) {
        const qsizetype pos = match.capturedStart();
        const qsizetype len = match.capturedLength();
        const qsizetype end = pos + len;
        if (result.mid(end + 1, 2) == QLatin1String(" (")) {
            qsizetype i = end + 3;
            int depth = 1;
            if (i < result.length()) {
                do {
                    if (result.at(i) == QLatin1Char('('))
                        ++depth;
                    else if (result.at(i) == QLatin1Char(')'))
                        --depth;
                    ++i;
                } while (depth > 0 && i < result.length());
                if (depth == 0)
                    result.remove(pos, i - pos);
            }
        } else {
            result.remove(pos, len + 1);
        }
    }
    if (result.endsWith(QLatin1String(" *")))
        result.chop(2);
    return result;
}

QIcon util::get_file_icon(QString path)
{
    if (path == idlePath)
        return awayIcon();
    QIcon icon(QStringLiteral(":/icons/res/app.png"));
    if (QFile::exists(path))
        icon = macIconForFile(path);
    return icon;
}

AppStruct util::idle_app()
{
    return AppStruct {idlePath, QStringLiteral("Away Time"), QString(), awayIcon()};
}

QDateTime util::sql_to_datetime(QString text)
{
    if (text.isEmpty())
        return QDateTime();
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return QDateTime();
    const QStringList date = parts.at(0).split(QLatin1Char('-'));
    const QStringList time = parts.at(1).split(QLatin1Char(':'));
    if (date.size() < 3 || time.size() < 3)
        return QDateTime();
    const QDate day(date.at(0).toInt(), date.at(1).toInt(), date.at(2).toInt());
    const QTime clock(time.at(0).toInt(), time.at(1).toInt(), time.at(2).toInt(), 0);
    // QDateTime takes an invalid clock time as midnight, so both halves are checked here.
    if (!day.isValid() || !clock.isValid())
        return QDateTime();
    return QDateTime(day, clock, Qt::LocalTime);
}

QDate util::sql_to_date(QString text)
{
    if (text.isEmpty())
        return QDate();
    const QStringList date = text.split(QLatin1Char('-'));
    if (date.size() < 3)
        return QDate();
    return QDate(date.at(0).toInt(), date.at(1).toInt(), date.at(2).toInt());
}

QStringList util::extractWords(const QString& text)
{
    static const QRegularExpression words(QStringLiteral("([^\\s\\\"]+)\\s|\\\"([^\\\"]+)\\\""),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QString s = text + QLatin1Char(' ');
    QStringList result;
    qsizetype pos = 0;
    while (true) {
        const QRegularExpressionMatch match = words.match(s, pos);
        if (!match.hasMatch())
            break;
        if (!match.captured(1).isEmpty())
            result << match.captured(1);
        if (!match.captured(2).isEmpty())
            result << match.captured(2);
        pos = match.capturedStart() + match.capturedLength();
    }
    return result;
}
