#pragma once

#include "UsageCore/Error.h"
#include "UsageCore/Timestamp.h"

#include <QString>
#include <optional>

namespace HTTP {

struct HTTPResponse;

// The ways a request can fail. transport: no answer (the message follows
// "Network error: "; urlErrorCode is the classic URL error code such as -1001
// for a time-out or -999 for a cancel). status: an answer the caller
// rejected. decoding: an unusable answer. cloudflareChallenge: a bot check.
class HTTPError : public UsageCore::Error {
public:
    enum class Kind { transport, status, decoding, cloudflareChallenge };

    static HTTPError transport(QString message, int urlErrorCode = 0);
    static HTTPError status(int code, QString bodySnippet, std::optional<double> retryAfter = std::nullopt);
    static HTTPError decoding(QString message);
    static HTTPError cloudflareChallenge();

    // Classifies a rejected answer (it does not look at isSuccess itself):
    // a challenge, else status with the first 512 body bytes redacted and
    // the requested delay at `now`.
    static HTTPError from(const HTTPResponse &response, UsageCore::Timestamp now);
    static HTTPError from(const HTTPResponse &response); // at the current wall time

    Kind kind() const { return m_kind; }
    // transport and decoding: the message; status: the body snippet.
    const QString &message() const { return m_message; }
    const QString &bodySnippet() const { return m_message; }
    std::optional<double> retryAfter() const { return m_retryAfter; }
    int urlErrorCode() const { return m_urlErrorCode; }
    bool isTimeout() const { return m_kind == Kind::transport && m_urlErrorCode == -1001; }
    bool isCancelled() const { return m_kind == Kind::transport && m_urlErrorCode == -999; }

    // The code of a status error; none for every other kind.
    std::optional<int> statusCode() const;
    // transport, 429 and 5xx.
    bool isTransient() const;
    QString description() const override;

    bool operator==(const HTTPError &other) const
    {
        return m_kind == other.m_kind && m_code == other.m_code && m_message == other.m_message
            && m_retryAfter == other.m_retryAfter && m_urlErrorCode == other.m_urlErrorCode;
    }

private:
    HTTPError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    int m_code = 0;
    QString m_message;
    std::optional<double> m_retryAfter;
    int m_urlErrorCode = 0;
};

} // namespace HTTP
