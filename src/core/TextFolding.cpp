#include "TextFolding.h"

#include <QDebug>
#include <QList>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace {
using Folded = QList<char32_t>;

// Case folding a code point, so that "_" stands for one character of any plane as in SQL.
Folded fold(QStringView text)
{
    Folded folded;
    folded.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        folded.append(QChar::toCaseFolded(c));
    return folded;
}

// "%word%" against the text; after a failed try the last "%" takes one character more.
bool wildcardFind(const Folded& text, const Folded& word)
{
    Folded pattern;
    pattern.reserve(word.size() + 2);
    pattern.append(U'%');
    pattern.append(word);
    pattern.append(U'%');
    const qsizetype n = text.size();
    const qsizetype m = pattern.size();
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype starText = 0;
    while (t < n) {
        if (p < m && pattern.at(p) == U'%') {
            starAt = p++;
            starText = t;
        } else if (p < m && (pattern.at(p) == U'_' || pattern.at(p) == text.at(t))) {
            ++p;
            ++t;
        } else if (starAt >= 0) {
            p = starAt + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < m && pattern.at(p) == U'%')
        ++p;
    return p == m;
}

QString argumentText(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void deleteFolded(void* folded)
{
    delete static_cast<Folded*>(folded);
}

void filterMatchFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The word is the same bound value on every row: it is folded once a statement.
    auto* word = static_cast<Folded*>(sqlite3_get_auxdata(context, 1));
    if (!word) {
        word = new Folded(fold(argumentText(argv[1])));
        sqlite3_set_auxdata(context, 1, word, deleteFolded);
        word = static_cast<Folded*>(sqlite3_get_auxdata(context, 1));
        if (!word) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    sqlite3_result_int(context, wildcardFind(fold(argumentText(argv[0])), *word) ? 1 : 0);
}
} // namespace

bool TextFolding::matches(const QString& text, const QString& word)
{
    return wildcardFind(fold(text), fold(word));
}

bool TextFolding::install(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        qWarning() << "filter_match: not an open SQLite connection:" << db.connectionName();
        return false;
    }
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection)
        return false;
    const int result = sqlite3_create_function_v2(connection, "filter_match", 2,
        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, filterMatchFunction, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        qWarning() << "filter_match:" << sqlite3_errstr(result);
        return false;
    }
    return true;
}
