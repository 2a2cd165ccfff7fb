#include "WallClock.h"

#include <QHash>
#include <QTimeZone>

#include <cstdlib>

namespace {
const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A day and the next on which the clock is not changed: texts there differ by elapsed seconds.
constexpr qint64 probeSpan = 14 * 3600;

// The Julian day of 1970-01-01, where wall-clock seconds start.
constexpr qint64 epochDay = 2440588;

int offsetAt(qint64 utcSeconds)
{
    return QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::LocalTime).offsetFromUtc();
}

// Whether the local offset is the same all through the day of `wall` and the day after; looked
// up once a day for the zone in use.
bool steadyDay(qint64 wall)
{
    static QByteArray zone;
    static QHash<qint64, bool> days;
    const QByteArray current = qgetenv("TZ");
    if (current != zone) {
        zone = current;
        days.clear();
    }
    const qint64 day = wall >= 0 ? wall / 86400 : (wall - 86399) / 86400;
    auto known = days.constFind(day);
    if (known == days.constEnd()) {
        const qint64 from = day * 86400;
        const int first = offsetAt(from - probeSpan);
        bool steady = true;
        for (qint64 probe = from - probeSpan + 3600; probe <= from + 2 * 86400 + probeSpan && steady; probe += 3600)
            steady = offsetAt(probe) == first;
        known = days.insert(day, steady);
    }
    return known.value();
}

// The offsets a wall-clock time can have: one, two where the clock was set back over it. The
// moment of a change counts under both, as the end of one row and the start of the next.
QList<int> offsetsOf(qint64 wall)
{
    QList<int> offsets;
    for (const int candidate : {offsetAt(wall - probeSpan), offsetAt(wall + probeSpan), offsetAt(wall)}) {
        if (!offsets.contains(candidate)
            && (offsetAt(wall - candidate) == candidate || offsetAt(wall - candidate - 1) == candidate))
            offsets.append(candidate);
    }
    return offsets;
}
} // namespace

QString WallClock::text(const QDateTime& moment)
{
    return moment.toString(format);
}

bool WallClock::wallSeconds(const QString& text, qint64* seconds)
{
    if (text.size() != 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return false;
    bool ok = true;
    const auto number = [&text, &ok](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                ok = false;
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int h = number(11, 2);
    const int m = number(14, 2);
    const int s = number(17, 2);
    if (!ok || !date.isValid() || !QTime::isValid(h, m, s))
        return false;
    *seconds = (date.toJulianDay() - epochDay) * 86400 + h * 3600 + m * 60 + s;
    return true;
}

qint64 WallClock::wallSeconds(const QDateTime& moment)
{
    return (moment.date().toJulianDay() - epochDay) * 86400 + moment.time().msecsSinceStartOfDay() / 1000;
}

qint64 WallClock::seconds(const QString& start, const QString& end)
{
    qint64 from = 0;
    qint64 to = 0;
    if (!wallSeconds(start, &from) || !wallSeconds(end, &to))
        return 0;
    qint64 elapsed = to - from;
    if (!steadyDay(from) || !steadyDay(to)) {
        // Of the offsets each text can have, the pair nearest to each other that gives no
        // negative time: a row holds no change that sets the clock back, and a row stored
        // across one before such rows were split still gets its real length.
        const QList<int> starts = offsetsOf(from);
        const QList<int> ends = offsetsOf(to);
        bool found = false;
        qint64 best = 0;
        int distance = 0;
        for (const int a : starts) {
            for (const int b : ends) {
                const qint64 candidate = elapsed - (b - a);
                if (candidate < 0 || (found && std::abs(b - a) >= distance))
                    continue;
                found = true;
                best = candidate;
                distance = std::abs(b - a);
            }
        }
        elapsed = found ? best : elapsed;
    }
    return elapsed > 0 ? elapsed : 0;
}

qint64 WallClock::seconds(const QDateTime& start, const QDateTime& end)
{
    return seconds(text(start), text(end));
}

QList<WallClock::Row> WallClock::rows(const QDateTime& start, const QDateTime& end)
{
    QList<Row> result;
    if (!start.isValid() || !end.isValid())
        return result;
    QDateTime from = start;
    // Each step finds the last moment before the clock goes back, by halving the span.
    while (true) {
        const int offset = from.offsetFromUtc();
        qint64 low = from.toSecsSinceEpoch();
        qint64 high = end.toSecsSinceEpoch();
        if (high <= low || offsetAt(high) >= offset) {
            // A change forward and back again within one period is not looked for.
            break;
        }
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            if (offsetAt(middle) >= offset)
                low = middle;
            else
                high = middle;
        }
        const QDateTime change = QDateTime::fromSecsSinceEpoch(high, Qt::OffsetFromUTC, offset);
        if (text(from) != text(change))
            result.append(Row {from, change});
        from = QDateTime::fromSecsSinceEpoch(high, Qt::LocalTime);
    }
    if (text(from) != text(end) && from < end)
        result.append(Row {from, end});
    return result;
}
