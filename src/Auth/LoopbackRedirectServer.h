#pragma once

#include "Auth/OAuthError.h"
#include "HTTP/CancelToken.h"
#include "Net/LoopbackListener.h"
#include "Platform/ContinuousTimer.h"
#include "UsageCore/Error.h"
#include "UsageCore/Timestamp.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>

class QTimer;

namespace Auth {

// A listener that could not be opened for a reason other than a port in
// use or not permitted.
class LoopbackListenError : public UsageCore::Error {
public:
    LoopbackListenError(quint16 port, QString reason) : m_port(port), m_reason(std::move(reason)) {}
    QString description() const override;
    quint16 port() const { return m_port; }

private:
    quint16 m_port;
    QString m_reason;
};

// The one-shot HTTP/1.1 listener that receives the browser's redirect at
// the end of a sign-in. It listens on loopback only (127.0.0.1, plus ::1 when
// the redirect host is "localhost"), answers every request with one small
// page and closes the connection, and hands the first outcome (a code or a
// failure) to waitForCode(). Bounds: a request head must arrive within 10 s
// and 16,384 bytes; at most 32 connections are open at once.
// Lives on the GUI thread.
class LoopbackRedirectServer : public QObject {
    Q_OBJECT
public:
    using Outcome = std::variant<QString, OAuthError>;

    // How one request head is answered, and the outcome it records.
    struct Answer {
        QByteArray status;            // "200 OK"
        std::optional<QString> body;  // an HTML page
        std::optional<Outcome> outcome;
    };

    static constexpr qsizetype maxHeadBytes = 16384;
    static constexpr qsizetype readChunk = 4096;
    static constexpr int headDeadlineMs = 10000;
    static constexpr int maxConnections = 32;

    // Binds the first usable port of the list. Ports in use or not permitted
    // are skipped; when none is left: OAuthError::portsInUse with the list.
    // Other failures, and a network module that cannot be loaded, throw
    // LoopbackListenError.
    static std::unique_ptr<LoopbackRedirectServer> start(QList<quint16> ports, QString path, QString expectedState,
                                                         QString redirectHost = QStringLiteral("127.0.0.1"),
                                                         Platform::ContinuousTimerFactory timers = {});
    ~LoopbackRedirectServer() override;

    quint16 port() const { return m_port; }
    bool isListening() const;
    bool hasIPv6() const { return m_v6 != nullptr; }
    int openConnections() const { return static_cast<int>(m_connections.size()); }

    // The code, or the sign-in's OAuthError: timedOut after `timeout` on the
    // continuous clock, cancelled when `cancel` fires, or what the redirect
    // said. One wait at a time.
    QCoro::Task<QString> waitForCode(UsageCore::Duration timeout, QPointer<HTTP::CancelToken> cancel = {});
    // Closes the listener and every open connection. A pending wait is not ended.
    void stop();

    // Judging requests (pure).
    static std::optional<Outcome> evaluate(const QHash<QString, QString> &query, const QString &expectedState);
    static Answer handle(const QString &head, const QString &path, const QString &expectedState, bool hasOutcome);
    static QByteArray respond(const QByteArray &status, const std::optional<QString> &body);
    static QString page(const QString &title, const QString &message);

Q_SIGNALS:
    void outcomeRecorded();

private:
    struct Connection {
        std::unique_ptr<Net::LoopbackConnection> link;
        QByteArray buffer;
        QTimer *deadline = nullptr;
        bool answered = false;
    };

    LoopbackRedirectServer(QString path, QString expectedState, Platform::ContinuousTimerFactory timers);
    bool bind(QList<quint16> ports, bool withIPv6);
    void accept(std::unique_ptr<Net::LoopbackConnection> link);
    void read(Net::LoopbackConnection *link);
    void send(Net::LoopbackConnection *link, const QByteArray &bytes);
    void drop(Net::LoopbackConnection *link);
    void finish(Outcome outcome);

    QString m_path;
    QString m_expectedState;
    Platform::ContinuousTimerFactory m_timers;
    quint16 m_port = 0;
    std::unique_ptr<Net::LoopbackListener> m_v4;
    std::unique_ptr<Net::LoopbackListener> m_v6;
    std::optional<Outcome> m_outcome;
    std::unordered_map<Net::LoopbackConnection *, Connection> m_connections;
};

} // namespace Auth
