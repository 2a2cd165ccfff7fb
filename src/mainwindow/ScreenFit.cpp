#include "ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// A break may come between any two characters of the word.
QString breakable(QStringView word)
{
    QString result;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word.data(), word.size());
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        if (start > 0)
            result += QChar(0x200B);
        result += word.mid(start, end - start);
        start = end;
    }
    return result;
}

// Words wider than `widest` get break chances, so that the text wraps within the screen.
QString breakLongWords(const QString& text, const QFontMetrics& metrics, int widest)
{
    QString result;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        const bool blank = text.at(start).isSpace();
        while (end < text.size() && text.at(end).isSpace() == blank)
            ++end;
        const QStringView run = QStringView(text).mid(start, end - start);
        if (!blank && metrics.horizontalAdvance(run.toString()) > widest)
            result += breakable(run);
        else
            result += run;
        start = end;
    }
    return result;
}

bool plainText(const QString& text, Qt::TextFormat format)
{
    return format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text));
}

// A message box wraps its text at blanks only; a word longer than the screen
// is wide (a path, an address, a reply) would be cut off.
void makeWordsWrap(QMessageBox* box)
{
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    if (!screen || !plainText(box->text(), box->textFormat()))
        return;
    const int widest = screen->availableGeometry().width() / 2;
    const QString text = breakLongWords(box->text(), box->fontMetrics(), widest);
    if (text != box->text())
        box->setText(text);
    const QString informative = breakLongWords(box->informativeText(), box->fontMetrics(), widest);
    if (informative != box->informativeText())
        box->setInformativeText(informative);
}

} // namespace

ScreenFit::ScreenFit(QObject* parent)
    : QObject(parent)
{
}

void ScreenFit::fit(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before the first show the frame is not known yet; the window manager's usual one stands in.
    const QWindow* handle = window->windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (frame.isNull() || frame.width() < 0 || frame.height() < 0)
        frame = QSize(10, 40);
    const QSize room = area.size() - frame;
    const QSize wanted = window->size();
    if (wanted.width() > room.width() || wanted.height() > room.height()) {
        QSize size = wanted.boundedTo(room);
        // Text wrapped to the narrower width may need more lines.
        const QLayout* layout = window->layout();
        if (size.width() < wanted.width() && layout && layout->hasHeightForWidth())
            size.setHeight(qBound(size.height(), layout->totalHeightForWidth(size.width()), room.height()));
        // The layout's minimum, or a size the window fixed for itself, would undo the smaller size.
        window->setMinimumSize(window->minimumSize().boundedTo(size));
        window->setMaximumSize(window->maximumSize().expandedTo(size));
        window->resize(size);
    }
    QRect place(window->pos(), window->size() + frame);
    if (place.right() > area.right())
        place.moveRight(area.right());
    if (place.bottom() > area.bottom())
        place.moveBottom(area.bottom());
    if (place.left() < area.left())
        place.moveLeft(area.left());
    if (place.top() < area.top())
        place.moveTop(area.top());
    if (place.topLeft() != window->pos())
        window->move(place.topLeft());
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow()) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                makeWordsWrap(box);
            fit(dialog);
            // A message box sets its own size after this event; fit it again once it has.
            QTimer::singleShot(0, dialog, [dialog] { fit(dialog); });
        }
    }
    return QObject::eventFilter(watched, event);
}
