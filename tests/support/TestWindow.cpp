#include "TestWindow.h"

#include <QDeadlineTimer>

#include "TestSupport.h"

TestWindow::TestWindow() = default;

TestWindow::~TestWindow()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool TestWindow::launch(const QString& title, const QString& wmClass, bool setPid, const QString& program)
{
    QStringList arguments {QStringLiteral("--title"), title};
    if (!wmClass.isEmpty())
        arguments << QStringLiteral("--class") << wmClass;
    if (!setPid)
        arguments << QStringLiteral("--no-pid");
    arguments += extraArguments;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(
        program.isEmpty() ? TestSupport::toolBinary(QStringLiteral("korvi-testwindow")) : program, arguments);
    return m_process->waitForStarted(5000);
}

bool TestWindow::waitReady(int timeoutMs)
{
    if (!m_process)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process->canReadLine()) {
        if (deadline.hasExpired() || !m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    const QByteArray line = m_process->readLine().trimmed();
    if (!line.startsWith("ready "))
        return false;
    bool ok = false;
    m_windowId = line.mid(6).toUInt(&ok);
    return ok && m_windowId != 0;
}

bool TestWindow::start(const QString& title, const QString& wmClass, bool setPid, const QString& program)
{
    return launch(title, wmClass, setPid, program) && waitReady();
}

bool TestWindow::activate() const
{
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(m_windowId)});
}

bool TestWindow::keepActive() const
{
    QString active;
    if (xdotool({QStringLiteral("getactivewindow")}, &active) && active.toUInt() == m_windowId)
        return true;
    return activate();
}

bool TestWindow::xdotool(const QStringList& arguments, QString* out)
{
    // --sync waits for the window manager without a limit of its own.
    QProcess tool;
    tool.setProcessChannelMode(out ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return false;
    }
    if (out)
        *out = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

qint64 TestWindow::pid() const
{
    return m_process ? m_process->processId() : 0;
}
