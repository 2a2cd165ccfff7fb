#pragma once

#include <QLineEdit>

class QToolButton;

// A line edit with a clear button inside its right end, shown only while there is text.
class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit LineEdit(QWidget* parent = nullptr);

    QToolButton* clearButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void updateCloseButton(const QString& text);
};
