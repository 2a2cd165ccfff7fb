#include "WallClock.h"

#include <QTimeZone>
#include <QVarLengthArray>
#include <QVector>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {
const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The Julian day of 1970-01-01, where wall-clock seconds start.
constexpr qint64 epochDay = 2440588;

// Every offset from UTC lies within a day: the moments a wall-clock time can stand for lie within
// this of its wall-clock seconds read as UTC seconds.
constexpr qint64 reach = 86400;

// From this UTC second on, up to the next span, the clock is this far ahead of UTC.
struct Span
{
    qint64 from;
    int offset;
};

using Offsets = QVarLengthArray<int, 3>;

// The offsets of the zone in use, read from its transitions a year at a time and kept, so that
// finding a moment's offset costs a search in a short list, on the days the clock is changed too.
// Qt's local time is not asked: in the hour a zone repeats when its standard offset goes back
// (Asia/Almaty in 2024), it gives the moments of the second pass the offset of the first.
class ZoneSpans
{
public:
    static ZoneSpans& current();

    // The spans over the UTC seconds from .. to are there after this.
    void cover(qint64 from, qint64 to);
    // The index of the span holding a UTC second, among those covered.
    int spanAt(qint64 utc);
    // The offsets a wall-clock time can have: one, two where the clock was set back over it, none
    // in an hour it skipped. The moment of a change counts under both, as the end of one row and
    // the start of the next.
    Offsets offsetsOf(qint64 wall);
    const QVector<Span>& spans() const { return m_spans; }

private:
    void reset(const QByteArray& tz);
    QVector<Span> load(qint64 from, qint64 to) const;
    QVector<Span> probe(qint64 from, qint64 to) const;

    QByteArray m_tz;
    bool m_ready = false;
    QTimeZone m_zone;
    QVector<Span> m_spans;
    qint64 m_coveredFrom = 0;
    qint64 m_coveredTo = 0;
    int m_last = 0;
};

ZoneSpans& ZoneSpans::current()
{
    static ZoneSpans spans;
    const QByteArray tz = qgetenv("TZ");
    if (!spans.m_ready || tz != spans.m_tz)
        spans.reset(tz);
    return spans;
}

void ZoneSpans::reset(const QByteArray& tz)
{
    m_tz = tz;
    m_ready = true;
    m_zone = QTimeZone::systemTimeZone();
    m_spans.clear();
    m_coveredFrom = m_coveredTo = 0;
    m_last = 0;
}

// The first UTC second of the year that holds a UTC second.
qint64 yearStart(qint64 utc, int years = 0)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).date();
    return QDateTime(QDate(date.year() + years, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

void ZoneSpans::cover(qint64 from, qint64 to)
{
    if (!m_spans.isEmpty() && from >= m_coveredFrom && to < m_coveredTo)
        return;
    const qint64 wantedFrom = yearStart(std::min(from, to));
    const qint64 wantedTo = yearStart(std::max(from, to), 1);
    if (m_spans.isEmpty()) {
        m_spans = load(wantedFrom, wantedTo);
        m_coveredFrom = wantedFrom;
        m_coveredTo = wantedTo;
        return;
    }
    if (wantedFrom < m_coveredFrom) {
        QVector<Span> before = load(wantedFrom, m_coveredFrom);
        if (before.last().offset == m_spans.first().offset)
            m_spans.removeFirst();
        m_spans = before + m_spans;
        m_last = 0;
        m_coveredFrom = wantedFrom;
    }
    if (wantedTo > m_coveredTo) {
        QVector<Span> after = load(m_coveredTo, wantedTo);
        if (after.first().offset == m_spans.last().offset)
            after.removeFirst();
        m_spans += after;
        m_coveredTo = wantedTo;
    }
}

QVector<Span> ZoneSpans::load(qint64 from, qint64 to) const
{
    if (!m_zone.isValid())
        return probe(from, to);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(from, Qt::UTC);
    QVector<Span> spans {{from, m_zone.offsetFromUtc(start)}};
    for (const QTimeZone::OffsetData& change :
        m_zone.transitions(start, QDateTime::fromSecsSinceEpoch(to - 1, Qt::UTC))) {
        const qint64 at = change.atUtc.toSecsSinceEpoch();
        if (at <= from || at >= to || change.offsetFromUtc == spans.last().offset)
            continue;
        spans.append({at, change.offsetFromUtc});
    }
    return spans;
}

// A zone QTimeZone cannot name (TZ holding a rule of its own) is read from the local time, hour
// by hour, each change found to the second.
QVector<Span> ZoneSpans::probe(qint64 from, qint64 to) const
{
    const auto offsetAt = [](qint64 utc) { return QDateTime::fromSecsSinceEpoch(utc, Qt::LocalTime).offsetFromUtc(); };
    QVector<Span> spans {{from, offsetAt(from)}};
    for (qint64 hour = from + 3600; hour < to + 3600; hour += 3600) {
        const qint64 end = std::min(hour, to - 1);
        if (offsetAt(end) == spans.last().offset)
            continue;
        qint64 low = end - 3600;
        qint64 high = end;
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            if (offsetAt(middle) == spans.last().offset)
                low = middle;
            else
                high = middle;
        }
        spans.append({high, offsetAt(high)});
    }
    return spans;
}

int ZoneSpans::spanAt(qint64 utc)
{
    // The rows of a day mostly ask about the span asked about last.
    if (utc >= m_spans.at(m_last).from && (m_last + 1 == m_spans.size() || utc < m_spans.at(m_last + 1).from))
        return m_last;
    const auto after = std::upper_bound(
        m_spans.cbegin(), m_spans.cend(), utc, [](qint64 value, const Span& span) { return value < span.from; });
    m_last = int(std::max<qsizetype>(0, after - m_spans.cbegin() - 1));
    return m_last;
}

Offsets ZoneSpans::offsetsOf(qint64 wall)
{
    cover(wall - reach, wall + reach);
    const int first = spanAt(wall - reach);
    const int last = spanAt(wall + reach);
    Offsets offsets;
    for (int i = first; i <= last; ++i) {
        const int offset = m_spans.at(i).offset;
        const qint64 moment = wall - offset;
        const qint64 end = i + 1 < m_spans.size() ? m_spans.at(i + 1).from : std::numeric_limits<qint64>::max();
        if (moment >= m_spans.at(i).from && moment <= end && !offsets.contains(offset))
            offsets.append(offset);
    }
    return offsets;
}

// Wall-clock seconds are elapsed seconds only while the offset stays the same, from a day before
// the start to a day after the end.
bool steadyIn(ZoneSpans& zone, qint64 from, qint64 to)
{
    zone.cover(from - reach, to + reach);
    return zone.spanAt(from - reach) == zone.spanAt(to + reach);
}
} // namespace

QDateTime WallClock::local(const QDateTime& moment)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone.isValid() ? moment.toTimeZone(zone) : moment.toLocalTime();
}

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
    const int ofDay = h * 3600 + m * 60 + s;
    *seconds = (date.toJulianDay() - epochDay) * 86400 + ofDay;
    return true;
}

qint64 WallClock::wallSeconds(const QDateTime& moment)
{
    return (moment.date().toJulianDay() - epochDay) * 86400 + moment.time().msecsSinceStartOfDay() / 1000;
}

bool WallClock::steady(qint64 from, qint64 to)
{
    return steadyIn(ZoneSpans::current(), from, to);
}

qint64 WallClock::seconds(const QString& start, const QString& end)
{
    qint64 from = 0;
    qint64 to = 0;
    if (!wallSeconds(start, &from) || !wallSeconds(end, &to))
        return 0;
    qint64 elapsed = to - from;
    ZoneSpans& zone = ZoneSpans::current();
    if (!steadyIn(zone, from, to) || from > to) {
        // Of the offsets each text can have, the pair nearest to each other that gives no
        // negative time: a row holds no change that sets the clock back, and a row a file holds
        // across one all the same still gets its real length.
        const Offsets starts = zone.offsetsOf(from);
        const Offsets ends = zone.offsetsOf(to);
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
    const qint64 first = start.toSecsSinceEpoch();
    const qint64 last = end.toSecsSinceEpoch();
    QDateTime from = start;
    if (first < last) {
        ZoneSpans& zone = ZoneSpans::current();
        zone.cover(first, last);
        const QVector<Span>& spans = zone.spans();
        // A row ends at every change that sets the clock back, where its texts would run backwards.
        for (int i = zone.spanAt(first) + 1; i < spans.size() && spans.at(i).from <= last; ++i) {
            if (spans.at(i).offset >= spans.at(i - 1).offset)
                continue;
            const QDateTime change
                = QDateTime::fromSecsSinceEpoch(spans.at(i).from, Qt::OffsetFromUTC, spans.at(i - 1).offset);
            if (text(from) != text(change))
                result.append(Row {from, change});
            from = QDateTime::fromSecsSinceEpoch(spans.at(i).from, Qt::OffsetFromUTC, spans.at(i).offset);
        }
    }
    if (text(from) != text(end) && from < end)
        result.append(Row {from, end});
    return result;
}
