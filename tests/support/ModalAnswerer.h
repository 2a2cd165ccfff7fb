#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the next modal dialog from inside its own event loop: a test sets it
// up, then calls the code that runs exec(). The handler gets the dialog and
// accepts or rejects it.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer, QObject* parent = nullptr);

    bool answered() const { return done; }

private:
    void poll();

    std::function<void(QWidget*)> handler;
    QTimer timer;
    bool done = false;
};
