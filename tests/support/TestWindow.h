#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// One korvi-testwindow process: a top-level window whose title, class and pid
// the test decides. The process is killed when the object goes.
class TestWindow
{
public:
    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Starts the helper; program defaults to the built helper.
    bool launch(const QString& title, const QString& wmClass = QString(), bool setPid = true,
        const QString& program = QString());
    // Waits (bounded) for the helper to report its mapped window.
    bool waitReady(int timeoutMs = 10000);
    // Both in one.
    bool start(const QString& title, const QString& wmClass = QString(), bool setPid = true,
        const QString& program = QString());
    // Makes the window manager activate the window and waits until it did.
    bool activate() const;
    // Activates the window again when another one has the focus: the window manager may give it
    // to a window mapped a moment before. True when the window is active.
    bool keepActive() const;

    // Runs xdotool with a bound; true when it succeeded. Its output goes to out when given.
    static bool xdotool(const QStringList& arguments, QString* out = nullptr);

    quint32 windowId() const { return m_windowId; }

    // Further arguments for the helper, given before launch (such as "--retitle 5").
    QStringList extraArguments;
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> m_process;
    quint32 m_windowId = 0;
};
