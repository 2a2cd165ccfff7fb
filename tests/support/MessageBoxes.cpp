#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace TestSupport {

QMessageBox* shownMessageBox()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

void closeMessageBoxes()
{
    while (QMessageBox* box = shownMessageBox()) {
        box->close();
    }
}

} // namespace TestSupport
