#pragma once

#include <QStringList>

// Collects every debug, warning and critical message while it lives, i.e.
// every line the debug log would get.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();

    QStringList messages() const;
    bool contains(const QString& text) const;
};
