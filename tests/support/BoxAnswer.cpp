#include "BoxAnswer.h"

#include <QPushButton>

namespace TestSupport {

std::unique_ptr<ModalAnswerer> answerBox(
    QMessageBox::StandardButton button, BoxAnswer* seen, std::function<void()> before)
{
    return std::make_unique<ModalAnswerer>([=](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box) {
            widget->close();
            return;
        }
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->format = box->textFormat();
        seen->defaultButton = box->standardButton(box->defaultButton());
        if (before)
            before();
        box->button(button)->click();
    });
}

} // namespace TestSupport
