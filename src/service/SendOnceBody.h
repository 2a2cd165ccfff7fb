#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be read once only. Qt's network access sends a request
// again by itself when its connection closes before any reply; a request posted
// with this body (and QNetworkRequest::DoNotBufferUploadDataAttribute) cannot be,
// and its reply ends with QNetworkReply::ContentReSendError instead.
class SendOnceBody : public QIODevice
{
public:
    explicit SendOnceBody(const QByteArray& body);

    bool isSequential() const override { return true; }
    // No going back to the start: that is what sending again needs.
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray bytes;
    qint64 offset = 0;
};
