#include "Auth/OAuthClientConfig.h"

#include <QStringList>

namespace Auth {

namespace {

// Everything outside the unreserved set is escaped, so a space is "%20" and
// a plus "%2B", and every name and value decodes back to itself.
QString queryComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString OAuthClientConfig::redirectURI(quint16 port) const
{
    return QStringLiteral("http://") + redirectHost + u':' + QString::number(port) + redirectPath;
}

QUrl OAuthClientConfig::authorizationURL(const QString &redirectURI, const PKCE &pkce, const QString &state) const
{
    QList<std::pair<QString, QString>> items{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), clientID},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("scope"), scopes.join(u' ')},
        {QStringLiteral("code_challenge"), pkce.challenge},
        {QStringLiteral("code_challenge_method"), pkce.method},
    };
    items.append(extraAuthorizeParameters);
    items.append({QStringLiteral("state"), state});

    QStringList parts;
    for (const auto &[name, value] : items)
        parts.append(queryComponent(name) + u'=' + queryComponent(value));
    QString query = parts.join(u'&');
    query.replace(u'+', QStringLiteral("%2B"));

    QUrl url = authorizeURL;
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

} // namespace Auth
