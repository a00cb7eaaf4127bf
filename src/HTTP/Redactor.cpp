#include "HTTP/Redactor.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace HTTP::Redactor {

namespace {

struct Rule {
    QRegularExpression expression;
    QString replacement;
};

const QList<Rule> &rules()
{
    // Compiled once, thread-safely, on first use; then only read.
    static const QList<Rule> compiled = [] {
        const auto plain = QRegularExpression::UseUnicodePropertiesOption;
        const auto folded = plain | QRegularExpression::CaseInsensitiveOption;
        QList<Rule> list{
            {QRegularExpression(QStringLiteral("sk-ant-[A-Za-z0-9_\\-]+"), plain), QStringLiteral("REDACTED")},
            {QRegularExpression(QStringLiteral("eyJ[A-Za-z0-9_\\-]+\\.[A-Za-z0-9_\\-]*\\.[A-Za-z0-9_\\-]*"), plain),
             QStringLiteral("REDACTED")},
            {QRegularExpression(QStringLiteral("(bearer\\s+)[A-Za-z0-9._~+/=\\-]+"), folded),
             QStringLiteral("$1REDACTED")},
            {QRegularExpression(QStringLiteral("(\"(?:access_token|refresh_token|id_token|code|code_verifier|"
                                               "session_?key|api_key|password)\"\\s*:\\s*\")[^\"]*(\")"),
                                folded),
             QStringLiteral("$1REDACTED$2")},
            {QRegularExpression(QStringLiteral("((?:^|[?&\\s])(?:access_token|refresh_token|id_token|code|"
                                               "code_verifier|sessionKey|state)=)[^&\\s]+"),
                                folded),
             QStringLiteral("$1REDACTED")},
        };
        for (const Rule &rule : list)
            Q_ASSERT(rule.expression.isValid());
        return list;
    }();
    return compiled;
}

QString apply(const Rule &rule, const QString &text)
{
    QString out;
    qsizetype copied = 0;
    auto it = rule.expression.globalMatch(text);
    if (!it.hasNext())
        return text;
    out.reserve(text.size());
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).sliced(copied, match.capturedStart(0) - copied);
        QStringList groups;
        for (int g = 0; g <= rule.expression.captureCount(); ++g)
            groups.append(match.capturedStart(g) < 0 ? QString() : match.captured(g));
        out += expandTemplate(rule.replacement, groups);
        copied = match.capturedEnd(0);
    }
    out += QStringView(text).sliced(copied);
    return out;
}

QMutex rememberedMutex;
// Most recent last.
QStringList &rememberedSecrets()
{
    static QStringList secrets;
    return secrets;
}

QString replaceRemembered(const QString &text)
{
    QStringList secrets;
    {
        const QMutexLocker locker(&rememberedMutex);
        if (rememberedSecrets().isEmpty())
            return text;
        secrets = rememberedSecrets();
    }
    // The longest first, so a secret holding another goes whole.
    std::stable_sort(secrets.begin(), secrets.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString result = text;
    for (const QString &secret : std::as_const(secrets))
        result.replace(secret, placeholder);
    return result;
}

} // namespace

void remember(const QString &secret)
{
    if (secret.size() < rememberedMinimum)
        return;
    const QMutexLocker locker(&rememberedMutex);
    QStringList &secrets = rememberedSecrets();
    secrets.removeAll(secret);
    secrets.append(secret);
    while (secrets.size() > rememberedLimit)
        secrets.removeFirst();
}

QString expandTemplate(const QString &templ, const QStringList &groups)
{
    QString out;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar c = templ[i];
        if (c == u'$' && i + 1 < templ.size()) {
            const QChar next = templ[i + 1];
            if (next >= u'0' && next <= u'9') {
                const int n = next.unicode() - u'0';
                if (n < groups.size())
                    out += groups[n];
                ++i;
                continue;
            }
            out += c;
            out += next;
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

QString redact(const QString &text)
{
    QString result = replaceRemembered(text);
    for (const Rule &rule : rules())
        result = apply(rule, result);
    return result;
}

QList<std::pair<QString, QString>> redactHeaders(const QList<std::pair<QString, QString>> &headers)
{
    static const QStringList secret{QStringLiteral("authorization"), QStringLiteral("proxy-authorization"),
                                    QStringLiteral("cookie"), QStringLiteral("set-cookie"),
                                    QStringLiteral("x-api-key")};
    QList<std::pair<QString, QString>> out;
    out.reserve(headers.size());
    for (const auto &[name, value] : headers)
        out.append({name, secret.contains(name.toLower()) ? placeholder : redact(value)});
    return out;
}

} // namespace HTTP::Redactor
