#pragma once

#include <QString>

// How a call of the Korvi service, or an operation made of such calls, ended,
// in the one shape every caller reads:
// - ok;
// - failed and told: a box has shown it to the user, so the caller adds none
//   (`title` and `text` are what the box said);
// - failed and not told: nobody has seen it yet; `title` and `text` say what
//   went wrong for whoever tells the user (ServiceBox::tell), and are empty
//   when there is nothing to tell.
struct CallOutcome
{
    enum class State
    {
        Ok,
        FailedTold,
        FailedUntold,
    };

    CallOutcome() = default;
    // A failure nobody has been told of.
    CallOutcome(const QString& failureTitle, const QString& failureText)
        : title(failureTitle)
        , text(failureText)
    {
    }

    bool ok() const { return state == State::Ok; }
    bool told() const { return state == State::FailedTold; }
    bool untold() const { return state == State::FailedUntold; }

    bool operator==(const CallOutcome& other) const
    {
        return state == other.state && title == other.title && text == other.text;
    }

    State state = State::FailedUntold;
    QString title;
    QString text;
};
