#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Fills and accepts every modal dialog of type D (Yes on a question box) while it lives.
template<typename D> struct DialogAnswerer
{
    explicit DialogAnswerer(std::function<void(D*)> fill = {})
    {
        QObject::connect(&timer, &QTimer::timeout, [fill] {
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (fill)
                fill(dialog);
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                box->button(QMessageBox::Yes)->click();
            else
                dialog->template findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        timer.start(10);
    }
    QTimer timer;
};
