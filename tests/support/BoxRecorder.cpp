#include "BoxRecorder.h"

#include <QApplication>

BoxRecorder::BoxRecorder(int holdFor, QObject* parent)
    : QObject(parent)
    , holdMs(holdFor)
{
    connect(&timer, &QTimer::timeout, this, &BoxRecorder::poll);
    timer.start(10);
}

QStringList BoxRecorder::titles() const
{
    QStringList result;
    for (const Box& box : seen) {
        result.append(box.title);
    }
    return result;
}

void BoxRecorder::poll()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible() || known.contains(box)) {
            continue;
        }
        known.insert(box);
        connect(box, &QObject::destroyed, this, [this, box] { known.remove(box); });
        seen.append({box->icon(), box->windowTitle(), box->text(), box->textFormat(), box->standardButtons()});
        QPointer<QMessageBox> guard(box);
        QTimer::singleShot(holdMs, this, [guard] {
            if (guard) {
                guard->close();
            }
        });
    }
}
