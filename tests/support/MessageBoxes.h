#pragma once

class QMessageBox;

// The program answers in message boxes it shows itself; tests find and close them.
namespace TestSupport {
// A visible top-level message box, or null.
QMessageBox* shownMessageBox();
void closeMessageBoxes();
} // namespace TestSupport
