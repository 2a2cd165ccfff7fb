#include "MessageCapture.h"

#include <QtGlobal>

namespace {
QStringList captured;
QtMessageHandler previous = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    captured.append(message);
    if (previous) {
        previous(type, context, message);
    }
}
} // namespace

MessageCapture::MessageCapture()
{
    captured.clear();
    previous = qInstallMessageHandler(captureHandler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous);
    previous = nullptr;
}

QStringList MessageCapture::messages() const
{
    return captured;
}

bool MessageCapture::contains(const QString& text) const
{
    for (const QString& message : captured) {
        if (message.contains(text)) {
            return true;
        }
    }
    return false;
}
