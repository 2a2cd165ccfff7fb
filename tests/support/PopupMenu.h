#pragma once

#include <QPoint>
#include <QStringList>

class QEvent;
class QWidget;

namespace TestSupport {
// The popup menu an event made a widget open: where it opened and its entries' texts.
struct PopupMenu
{
    QPoint shownAt;
    QStringList texts;
};

// Sends the event to the widget and reads the popup menu it opens in its own loop, then closes
// it; no texts when none opened.
PopupMenu popupMenuFor(QWidget* receiver, QEvent* event);
} // namespace TestSupport
