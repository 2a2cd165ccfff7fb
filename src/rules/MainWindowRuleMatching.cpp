#include <QRegularExpression>
#include <QVariant>

#include "core/util.h"
#include "mainwindow/MainWindow.h"

bool MainWindow::ruleApplies(
    const QMap<QString, QVariant>& rule, const QString& title, QString appId, const QDateTime& moment)
{
    if (!rule.value(QStringLiteral("app_ids")).toStringList().contains(appId))
        return false;

    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    const QDate from = util::sql_to_date(rule.value(QStringLiteral("date_from")).toDate().toString(dateFormat));
    const QDate to = util::sql_to_date(rule.value(QStringLiteral("date_to")).toDate().toString(dateFormat));
    // A missing day puts no limit on its side.
    const bool afterFrom = !from.isValid() || moment >= QDateTime(from, QTime(0, 0, 0, 0));
    const bool beforeTo = !to.isValid() || moment <= QDateTime(to, QTime(23, 59, 59, 0));
    const QString dateRule = rule.value(QStringLiteral("date_rule")).toString();
    if (dateRule == QLatin1String("after")) {
        if (!afterFrom)
            return false;
    } else if (dateRule == QLatin1String("between")) {
        if (!afterFrom || !beforeTo)
            return false;
    } else if (dateRule == QLatin1String("before")) {
        if (!beforeTo)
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
        const QRegularExpression pattern(
            ruleTitle, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        return pattern.isValid() && pattern.match(title).hasMatch();
    }
    return true;
}
