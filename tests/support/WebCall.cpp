#include "WebCall.h"

#include <QNetworkRequest>

namespace TestSupport {
WebCall call(
    ApiRequest& api, QNetworkRequest& request, const QString& verb, const QByteArray& body, bool silentApiErrors)
{
    WebCall made;
    made.result = api.send(request, verb, body, silentApiErrors);
    made.ended = api.replyRead() && !(made.result.errorReply && !silentApiErrors);
    return made;
}
} // namespace TestSupport
