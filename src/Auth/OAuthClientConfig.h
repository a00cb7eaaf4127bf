#pragma once

#include "Auth/PKCE.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>

namespace Auth {

// One provider's OAuth client settings.
struct OAuthClientConfig {
    enum class Encoding { form, json };

    QUrl authorizeURL;
    QUrl tokenURL;
    QString clientID;
    QStringList scopes;
    QString redirectHost;
    QString redirectPath;                // with its leading "/"
    QList<quint16> redirectPorts;        // tried in order; 0: any free port
    QList<std::pair<QString, QString>> extraAuthorizeParameters;
    Encoding codeExchangeEncoding = Encoding::form;
    Encoding refreshEncoding = Encoding::form;
    // Extra header fields on every token request (sent in key order).
    QMap<QString, QString> tokenHeaders;
    bool refreshIncludesScope = false;

    // "http://" + redirectHost + ":" + port + redirectPath, nothing escaped.
    QString redirectURI(quint16 port) const;
    // The browser's authorization URL: response_type, client_id,
    // redirect_uri, scope, code_challenge, code_challenge_method, the extra
    // parameters, state, in that order; a space is "%20", a plus "%2B".
    QUrl authorizationURL(const QString &redirectURI, const PKCE &pkce, const QString &state) const;

    bool operator==(const OAuthClientConfig &) const = default;
};

} // namespace Auth
