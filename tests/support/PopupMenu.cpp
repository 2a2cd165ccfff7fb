#include "PopupMenu.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "EntryViewRows.h"

namespace TestSupport {

PopupMenu popupMenuFor(QWidget* receiver, QEvent* event)
{
    PopupMenu shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown.shownAt = menu->pos();
            shown.texts = menuTexts(menu);
            menu->close();
        }
    });
    poll.start(10);
    QApplication::sendEvent(receiver, event);
    return shown;
}

} // namespace TestSupport
