#pragma once

#include <QList>
#include <QString>
#include <utility>

// Ordered text rules that replace tokens, keys and codes by "REDACTED"
// before a text reaches the network log or an error message.
namespace HTTP::Redactor {

inline const QString placeholder = QStringLiteral("REDACTED");

// The text with every secret the application holds replaced (remember()),
// then every rule applied, in order: API keys, JSON web tokens, bearer
// credentials, secret JSON fields, secret URL/form parameters.
QString redact(const QString &text);

// Adds a token the application holds to the values that redact() replaces
// wherever they stand, also where no rule would find them (a bare refresh
// token echoed in an error text). The most recent `rememberedLimit` values
// are kept; values shorter than `rememberedMinimum` characters are not (they
// could stand in ordinary text). Any thread.
inline constexpr qsizetype rememberedLimit = 256;
inline constexpr qsizetype rememberedMinimum = 8;
void remember(const QString &secret);

// Secret headers (Authorization, Proxy-Authorization, Cookie, Set-Cookie,
// X-Api-Key) get the placeholder; other values go through redact().
QList<std::pair<QString, QString>> redactHeaders(const QList<std::pair<QString, QString>> &headers);

// Expands "$n" in a replacement template from the match's groups: a
// missing or unmatched group gives nothing; "$" before anything else is kept.
QString expandTemplate(const QString &templ, const QStringList &groups);

} // namespace HTTP::Redactor
