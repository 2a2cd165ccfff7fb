#pragma once

#include <QMessageBox>
#include <QString>

#include "service/CallOutcome.h"

class QWidget;

// Every box that tells what became of a call of the Korvi service, or asks
// what to do about it. Such a box never holds the program's end: while the
// program ends none is shown (its text goes to the log), and the end closes
// those still open.
//
//     if (ServiceBox::show(this, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
//             QMessageBox::Yes) == QMessageBox::Yes) ...
class ServiceBox
{
public:
    // Shows a modal box over `parent` (none: a window of its own) and returns
    // the button pressed; NoButton when the box was not shown or the end
    // closed it. The text is plain: service texts, titles and names may hold markup.
    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
        const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // A box with one button; true when the user saw it: it was shown, and not closed by the end.
    static bool inform(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButton button = QMessageBox::Ok);
    // A warning with an OK button; an empty text shows nothing.
    static void warn(QWidget* parent, const QString& title, const QString& text);
    // Tells a failure nobody has been told of in a warning, which makes it told once the user
    // saw the box; shows nothing for one that is ok, told already or has nothing to say.
    // Returns whether the user has been told.
    static bool tell(QWidget* parent, CallOutcome& outcome);
    // Closes every box shown here that is still open, innermost first.
    static void closeAll();
};
