#include "LineEdit.h"

#include <QStyle>
#include <QToolButton>

LineEdit::LineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    clearButton = new QToolButton(this);
    const QPixmap pixmap(QStringLiteral(":/icons/res/clear.png"));
    clearButton->setIcon(QIcon(pixmap));
    clearButton->setIconSize(pixmap.size());
    clearButton->setCursor(Qt::ArrowCursor);
    clearButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    clearButton->hide();
    // An icon alone says nothing to assistive tools.
    clearButton->setAccessibleName(tr("Clear"));
    connect(clearButton, &QToolButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, &LineEdit::updateCloseButton);

    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    setStyleSheet(
        QStringLiteral("QLineEdit { padding-right: %1px; } ").arg(clearButton->sizeHint().width() + frameWidth + 1));
    const QSize minimum = minimumSizeHint();
    const int buttonBound = clearButton->sizeHint().height() + frameWidth * 2 + 2;
    setMinimumSize(qMax(minimum.width(), buttonBound), qMax(minimum.height(), buttonBound));
}

void LineEdit::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event)
    const QSize hint = clearButton->sizeHint();
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    clearButton->move(rect().right() - frameWidth - hint.width(), (rect().bottom() + 1 - hint.height()) / 2);
}

// Not const: it shows or hides a part of this widget.
void LineEdit::updateCloseButton(const QString& text) // NOLINT(readability-make-member-function-const)
{
    clearButton->setVisible(!text.isEmpty());
}
