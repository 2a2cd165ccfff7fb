#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

#include "ModalAnswerer.h"

namespace TestSupport {
// What the message box showed that a test answered.
struct BoxAnswer
{
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next modal message box with the button, after noting what it
// showed in `seen` and running `before`; any other modal dialog is closed.
std::unique_ptr<ModalAnswerer> answerBox(
    QMessageBox::StandardButton button, BoxAnswer* seen, std::function<void()> before = {});
} // namespace TestSupport
