#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <utility>

// The figures the benchmarks report of their runs, and the memory they read of this process.
namespace BenchFigures {
// The middle run, the upper one of an even count; 0 for no runs.
template<typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? T() : values.at(values.size() / 2);
}

// The lowest and the highest run; 0 and 0 for no runs.
template<typename T> std::pair<T, T> range(const QList<T>& values)
{
    if (values.isEmpty())
        return {T(), T()};
    const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
    return {*low, *high};
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when unknown.
inline qint64 statusKb(const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}
} // namespace BenchFigures
