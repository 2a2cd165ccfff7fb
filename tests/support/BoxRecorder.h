#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

// Notes every message box the code under test shows and closes it, after
// `holdFor` ms when a test needs a box to stay open for a while. Boxes opened over
// other boxes are answered as well, innermost first.
class BoxRecorder : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        Qt::TextFormat textFormat = Qt::AutoText;
        QMessageBox::StandardButtons buttons;
    };

    explicit BoxRecorder(int holdFor = 0, QObject* parent = nullptr);

    const QList<Box>& boxes() const { return seen; }
    QStringList titles() const;

private:
    void poll();

    QList<Box> seen;
    QSet<QMessageBox*> known;
    QTimer timer;
    int holdMs = 0;
};
