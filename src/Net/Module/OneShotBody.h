#pragma once

#include <QByteArray>
#include <QIODevice>

namespace Net {

// A request body that can be read from the start only once. Qt's network
// stack silently sends a request again when its connection drops before
// the answer; it rewinds the body for that, and a body that cannot be
// rewound makes the request fail instead (QNetworkReply::ContentReSendError).
// So a request carrying this body goes out at most once.
class OneShotBody final : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotBody(QByteArray data, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    // To the start only (reset() too), while nothing has been read, and
    // never for an empty body: an empty body has nothing to hand out.
    bool seek(qint64 pos) override;
    bool atEnd() const override { return m_offset >= m_data.size(); }
    qint64 bytesAvailable() const override { return m_data.size() - m_offset; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
};

} // namespace Net
