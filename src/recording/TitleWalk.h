#pragma once

#include <QString>
#include <QVector>

// What the title walk needs to know of one top-level window.
struct StackedWindow
{
    quint32 pid = 0;
    bool hidden = false;
    QString title;
};

// Picks the title of an application's front window from the stacking order.
class TitleWalk
{
public:
    // The title of the front-most named, visible window of process pid, windows
    // given top first; empty when there is none. Process id 0 owns no window.
    static QString frontMostTitle(const QVector<StackedWindow>& topFirst, quint32 pid, const QString& appName);
    // The active window's own title, when it has one worth recording. It needs no
    // owner: a window whose process is unknown still says what the user looks at.
    static QString activeTitle(const StackedWindow& active, const QString& appName);
    // The image editor's hidden scripting window carries a name but is never what the user looks at.
    static bool isSkipped(const QString& appName, const QString& title);
};
