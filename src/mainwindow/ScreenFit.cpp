#include "ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

ScreenFit::ScreenFit(QObject* parent)
    : QObject(parent)
{
}

void ScreenFit::fit(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before the first show the frame is not known yet; the window manager's usual one stands in.
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (frame.isNull() || frame.width() < 0 || frame.height() < 0)
        frame = QSize(10, 40);
    const QSize room = area.size() - frame;
    const QSize wanted = window->size();
    if (wanted.width() > room.width() || wanted.height() > room.height()) {
        const QSize size = wanted.boundedTo(room);
        // The layout's minimum would undo the smaller size.
        window->setMinimumSize(window->minimumSize().boundedTo(size));
        window->resize(size);
    }
    QRect place(window->pos(), window->size() + frame);
    if (place.right() > area.right())
        place.moveRight(area.right());
    if (place.bottom() > area.bottom())
        place.moveBottom(area.bottom());
    if (place.left() < area.left())
        place.moveLeft(area.left());
    if (place.top() < area.top())
        place.moveTop(area.top());
    if (place.topLeft() != window->pos())
        window->move(place.topLeft());
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow())
            fit(dialog);
    }
    return QObject::eventFilter(watched, event);
}
