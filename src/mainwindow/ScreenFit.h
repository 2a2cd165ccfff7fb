#pragma once

#include <QObject>

class QWidget;

// Keeps every dialog inside the available area of its screen: a dialog whose
// contents ask for more is made smaller and moved in, so its buttons stay on
// the screen. Installed on the application, it fits each dialog as it is shown,
// and lets a message box wrap words too wide for the screen.
class ScreenFit : public QObject
{
    Q_OBJECT

public:
    explicit ScreenFit(QObject* parent = nullptr);

    // Shrinks and moves the window, frame included, into its screen's available area.
    static void fit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
