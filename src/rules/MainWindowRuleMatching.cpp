#include <QHash>
#include <QRegularExpression>
#include <QVariant>

#include "core/util.h"
#include "mainwindow/MainWindow.h"

namespace {
// Compiling a pattern costs far more than matching it, and a run asks the same
// few patterns about thousands of titles.
const QRegularExpression& compiled(const QString& pattern)
{
    static QHash<QString, QRegularExpression> cache;
    auto found = cache.constFind(pattern);
    if (found != cache.constEnd())
        return found.value();
    if (cache.size() >= 256)
        cache.clear();
    return cache
        .insert(pattern,
            QRegularExpression(
                pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption))
        .value();
}
} // namespace

bool MainWindow::ruleApplies(
    const QMap<QString, QVariant>& rule, const QString& title, QString appId, const QDateTime& moment)
{
    if (!rule.value(QStringLiteral("app_ids")).toStringList().contains(appId))
        return false;

    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    const QDate from = util::sql_to_date(rule.value(QStringLiteral("date_from")).toDate().toString(dateFormat));
    const QDate to = util::sql_to_date(rule.value(QStringLiteral("date_to")).toDate().toString(dateFormat));
    // A missing day puts no limit on its side.
    const auto afterFrom = [&] { return !from.isValid() || moment >= QDateTime(from, QTime(0, 0, 0, 0)); };
    const auto beforeTo = [&] { return !to.isValid() || moment <= QDateTime(to, QTime(23, 59, 59, 0)); };
    const QString dateRule = rule.value(QStringLiteral("date_rule")).toString();
    if (dateRule == QLatin1String("after")) {
        if (!afterFrom())
            return false;
    } else if (dateRule == QLatin1String("between")) {
        if (!afterFrom() || !beforeTo())
            return false;
    } else if (dateRule == QLatin1String("before")) {
        if (!beforeTo())
            return false;
    }

    const QString ruleTitle = rule.value(QStringLiteral("title")).toString();
    if (ruleTitle.isEmpty())
        return true;
    const QString titleRule = rule.value(QStringLiteral("title_rule")).toString();
    if (titleRule == QLatin1String("and")) {
        for (const QString& word : util::extractWords(ruleTitle)) {
            if (title.indexOf(word, 0, Qt::CaseInsensitive) < 0)
                return false;
        }
        return true;
    }
    if (titleRule == QLatin1String("or")) {
        for (const QString& word : util::extractWords(ruleTitle)) {
            if (title.indexOf(word, 0, Qt::CaseInsensitive) >= 0)
                return true;
        }
        return false;
    }
    if (titleRule == QLatin1String("exact"))
        return title == ruleTitle;
    if (titleRule == QLatin1String("regexp")) {
        // A pattern that is invalid, or that runs into the engine's match limit, matches nothing.
        const QRegularExpression& pattern = compiled(ruleTitle);
        return pattern.isValid() && pattern.match(title).hasMatch();
    }
    return true;
}
