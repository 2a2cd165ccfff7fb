#include "BoxAnswer.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace TestSupport {

std::unique_ptr<ModalAnswerer> answerBox(
    QMessageBox::StandardButton button, BoxAnswer* seen, const std::function<void()>& before)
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

int execRefusedOnce(QDialog& dialog, QString* refusal, const std::function<void()>& correct)
{
    ModalAnswerer answer([&dialog, refusal, correct](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        *refusal = box->windowTitle() + QLatin1Char('/') + box->text();
        box->accept();
        QTimer::singleShot(0, &dialog, [&dialog, correct] {
            QVERIFY(dialog.isVisible());
            correct();
            dialog.accept();
        });
    });
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
    return dialog.exec();
}

} // namespace TestSupport
