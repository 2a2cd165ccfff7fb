#include "ModalAnswerer.h"

#include <QApplication>
#include <QWidget>

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer, QObject* parent)
    : QObject(parent)
    , handler(std::move(answer))
{
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start(10);
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        return;
    }
    timer.stop();
    done = true;
    handler(modal);
}
