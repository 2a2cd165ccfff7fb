#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// The program's tables in a temporary database file, opened as the default
// connection, for the rule operations that work on it without a window.
class RulesDatabase
{
public:
    RulesDatabase();
    ~RulesDatabase();
    RulesDatabase(const RulesDatabase&) = delete;
    RulesDatabase& operator=(const RulesDatabase&) = delete;

    bool isOpen() const { return open; }
    QString file() const;

    int addApp(const QString& path, const QString& name);
    // An unlinked entry; times as "yyyy-MM-dd hh:mm:ss".
    int addEntry(int appId, const QString& title, const QString& start, const QString& end);
    bool exec(const QString& statement);
    QList<QVariantMap> rows(const QString& statement) const;
    // "id:seq" of every rule, in id order, for comparing the order of rules in one line.
    QString seqs() const;

private:
    QTemporaryDir dir;
    bool open = false;
};
