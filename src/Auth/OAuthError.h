/*
 * Describes a sign-in or token failure as a Kind plus the details that kind needs, so callers can
 * catch one class and branch on kind. Objects start in the static factories, since the constructor
 * is private, and details that do not belong to the kind stay empty. requiresReauth reduces the
 * kind to one question: whether the user has to sign in again.
 */
#pragma once

#include "HTTP/HTTPError.h"
#include "UsageCore/Error.h"

#include <QList>
#include <QString>
#include <optional>

namespace Auth {

// The error of every sign-in and token operation.
class OAuthError : public UsageCore::Error {
public:
    // A new kind also needs a factory, a sentence in description and a decision in requiresReauth.
    enum class Kind {
        authorizationFailed,
        portsInUse,
        tokenEndpoint,
        invalidTokenResponse,
        invalidGrant,
        stateMismatch,
        missingCode,
        timedOut,
        cancelled,
        noRefreshToken,
        refreshNotAllowed,
    };

    static OAuthError authorizationFailed(QString code, std::optional<QString> description);
    static OAuthError portsInUse(QList<quint16> ports);
    static OAuthError tokenEndpoint(HTTP::HTTPError error);
    static OAuthError invalidTokenResponse(QString what);
    static OAuthError invalidGrant() { return OAuthError(Kind::invalidGrant); }
    static OAuthError stateMismatch() { return OAuthError(Kind::stateMismatch); }
    static OAuthError missingCode() { return OAuthError(Kind::missingCode); }
    static OAuthError timedOut() { return OAuthError(Kind::timedOut); }
    static OAuthError cancelled() { return OAuthError(Kind::cancelled); }
    static OAuthError noRefreshToken() { return OAuthError(Kind::noRefreshToken); }
    static OAuthError refreshNotAllowed() { return OAuthError(Kind::refreshNotAllowed); }

    Kind kind() const { return m_kind; }
    // authorizationFailed: the OAuth error code; invalidTokenResponse: what is wrong.
    const QString &code() const { return m_text; }
    // Returns the same text as code(); which name fits depends on the kind.
    const QString &message() const { return m_text; }
    // authorizationFailed: the provider's error_description.
    const std::optional<QString> &errorDescription() const { return m_description; }
    // Empty for each kind but portsInUse.
    const QList<quint16> &ports() const { return m_ports; }
    // tokenEndpoint: the HTTP failure.
    const std::optional<HTTP::HTTPError> &httpError() const { return m_http; }

    // invalidGrant and noRefreshToken: the account must sign in again.
    bool requiresReauth() const { return m_kind == Kind::invalidGrant || m_kind == Kind::noRefreshToken; }
    QString description() const override;

    // Compares the details as well as the kind, so two tokenEndpoint errors with different HTTP
    // failures are unequal.
    bool operator==(const OAuthError &other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text && m_description == other.m_description
            && m_ports == other.m_ports && m_http == other.m_http;
    }

private:
    explicit OAuthError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    // Shared by authorizationFailed and invalidTokenResponse; empty for the other kinds.
    QString m_text;
    std::optional<QString> m_description;
    QList<quint16> m_ports;
    std::optional<HTTP::HTTPError> m_http;
};

} // namespace Auth
