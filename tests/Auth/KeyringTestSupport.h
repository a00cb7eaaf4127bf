#pragma once

#include "Auth/CredentialKey.h"
#include "Auth/TokenSet.h"
#include "TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QUuid>

// Helpers of the keyring tests: recognisable token texts and a search for
// them in every file the test could have written.
namespace KeyringTest {

inline Auth::TokenSet sampleTokens(const QString &tag = QStringLiteral("a"))
{
    Auth::TokenSet t;
    t.accessToken = QStringLiteral("tb-access-8d41c7e2-") + tag;
    t.refreshToken = QStringLiteral("tb-refresh-5f0a93b6-") + tag;
    t.idToken = std::nullopt;
    t.expiresAt = 1741003600.5;
    t.scopes = {QStringLiteral("user:profile"), QStringLiteral("user:inference")};
    t.obtainedAt = 1741000000.25;
    return t;
}

inline Auth::CredentialKey freshKey()
{
    return Auth::CredentialKey::oauthKey(UsageCore::AccountID(QUuid::createUuid()));
}

// The per-test root holding HOME and every XDG folder.
inline QString testRoot()
{
    const QString root = TestEnvironment::root();
    return root.isEmpty() ? qEnvironmentVariable("HOME") : root;
}

// Whether any regular file below `folder` contains `text` (UTF-8).
inline bool findTextUnder(const QString &folder, const QString &text)
{
    const QByteArray needle = text.toUtf8();
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) {
            qWarning().noquote() << "token text found in" << f.fileName();
            return true;
        }
    }
    return false;
}

} // namespace KeyringTest
