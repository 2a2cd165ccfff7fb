#include "SecretTool.h"

#include <QProcess>

bool secretToolLookup(const QString& service, const QString& key, QString* secret)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
        {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), key});
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        return false;
    }
    QString text = QString::fromUtf8(tool.readAllStandardOutput());
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    *secret = text;
    return true;
}
