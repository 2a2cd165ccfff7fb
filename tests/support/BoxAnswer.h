#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

#include "ModalAnswerer.h"

class QDialog;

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
    QMessageBox::StandardButton button, BoxAnswer* seen, const std::function<void()>& before = {});

// Runs `dialog` and presses OK, which a message box refuses: its "title/text"
// goes to `refusal`, `correct` then sets the still open dialog right and OK is
// pressed again. Without a refusal the first OK closes it. Returns what exec() did.
int execRefusedOnce(QDialog& dialog, QString* refusal, const std::function<void()>& correct);
} // namespace TestSupport
