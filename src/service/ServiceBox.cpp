#include "ServiceBox.h"

#include <QDebug>
#include <QList>
#include <QPointer>

#include "service/ServiceChange.h"

namespace {
// In the order they opened; a box opened inside another's wait comes later.
QList<QPointer<QMessageBox>> openBoxes;

const char* const closedByEnd = "_korvi_closed_by_end";

struct Shown
{
    // NoButton when the end closed the box.
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
    // Shown, and closed by the user rather than by the end.
    bool seen = false;
};

Shown run(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // Nobody may be there to close a box now, and the program must not wait for one.
    if (ServiceChange::ending()) {
        qDebug() << "not shown while exiting:" << title << text;
        return {};
    }
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    openBoxes.append(&box);
    const int pressed = box.exec();
    openBoxes.removeAll(&box);
    if (box.property(closedByEnd).toBool())
        return {};
    return {static_cast<QMessageBox::StandardButton>(pressed), true};
}
} // namespace

QMessageBox::StandardButton ServiceBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return run(parent, icon, title, text, buttons, defaultButton).pressed;
}

bool ServiceBox::inform(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButton button)
{
    return run(parent, icon, title, text, button, QMessageBox::NoButton).seen;
}

void ServiceBox::warn(QWidget* parent, const QString& title, const QString& text)
{
    if (!text.isEmpty())
        show(parent, QMessageBox::Warning, title, text);
}

bool ServiceBox::tell(QWidget* parent, CallOutcome& outcome)
{
    if (outcome.untold() && !outcome.text.isEmpty()
        && inform(parent, QMessageBox::Warning, outcome.title, outcome.text))
        outcome.state = CallOutcome::State::FailedTold;
    return outcome.told();
}

void ServiceBox::closeAll()
{
    const QList<QPointer<QMessageBox>> open = openBoxes;
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        if (QMessageBox* box = it->data()) {
            qDebug() << "closed for the end:" << box->windowTitle() << box->text();
            box->setProperty(closedByEnd, true);
            box->done(QMessageBox::NoButton);
        }
    }
}
