#pragma once

#include <QLabel>

// A label that reports presses and double clicks; the status bar's sign-in indicator.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(
        const QString& text = QString(), QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
