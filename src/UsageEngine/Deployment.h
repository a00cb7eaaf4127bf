#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace UsageEngine {

// Where the providers live: the base URL of every host the application talks
// to, and the host named inside the OpenAI token claims. A default-made value
// holds the providers' public hosts; the composition root hands one value to
// every provider configuration. Tests point the URLs at a loopback server,
// where a base may carry a path prefix ("http://127.0.0.1:4711/chatgpt.com")
// so that one server can play every host.
struct Deployment {
    // Claude web host: the authorization page.
    QUrl claudeWeb{QStringLiteral("https://claude.ai")};
    // Claude platform host: the token endpoint.
    QUrl claudePlatform{QStringLiteral("https://console.anthropic.com")};
    // Claude API host: usage and profile.
    QUrl claudeAPI{QStringLiteral("https://api.anthropic.com")};
    // OpenAI authorization server (issuer): authorize and token endpoints.
    QUrl openAIAuth{QStringLiteral("https://auth.openai.com")};
    // ChatGPT host: the usage endpoint.
    QUrl chatGPT{QStringLiteral("https://chatgpt.com")};
    // Public status pages.
    QUrl claudeStatus{QStringLiteral("https://status.anthropic.com")};
    QUrl openAIStatus{QStringLiteral("https://status.openai.com")};
    // The OpenAI API host as it appears in the names of the profile and auth
    // claims ("https://api.openai.com/profile"); never connected to.
    QString openAIAPIHost = QStringLiteral("api.openai.com");

    // Every base URL set to `base` plus "/" and the public host's name as a
    // path prefix; the claim host stays the public one.
    static Deployment underOneServer(const QUrl &base);

    // `base` with `relativePath` appended after exactly one "/" (the base's
    // own path is kept: "https://h" + "a/b" → "https://h/a/b").
    static QUrl resolve(const QUrl &base, QStringView relativePath);

    bool operator==(const Deployment &) const = default;
};

} // namespace UsageEngine
