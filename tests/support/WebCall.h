#pragma once

#include <QByteArray>
#include <QString>

#include "service/ApiRequest.h"

class QNetworkRequest;

namespace TestSupport {
// What a test reads of one call made through ApiRequest::send(), the program's one way to read a reply.
struct WebCall
{
    ApiRequest::Result result;
    // The reply came in and was read to its end, whatever it says, and it was no error
    // reply shown to the user.
    bool ended = false;
};

WebCall call(
    ApiRequest& api, QNetworkRequest& request, const QString& verb, const QByteArray& body, bool silentApiErrors);
} // namespace TestSupport
