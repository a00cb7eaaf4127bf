#include "Auth/WalletWatch.h"

#include "Auth/KeyringNotice.h"
#include "Net/KWalletSession.h"
#include "UsageCore/Log.h"

#include <QDBusConnection>

namespace Auth {

void WalletWatch::start(const QDBusConnection &bus)
{
    // Never deleted, like the notice it tells.
    static WalletWatch *watch = nullptr;
    if (watch || !Net::isKWalletSession() || !bus.isConnected())
        return;
    watch = new WalletWatch;
    // Subscribed with the daemon's name, so only the daemon itself is
    // heard, also once the bus starts it later.
    QDBusConnection(bus).connect(QStringLiteral("org.kde.kwalletd5"), QStringLiteral("/modules/kwalletd5"),
                                 QStringLiteral("org.kde.KWallet"), QStringLiteral("walletOpened"), watch,
                                 SLOT(walletOpened(QString)));
}

void WalletWatch::walletOpened(const QString &wallet)
{
    qCInfo(UsageCore::lcAuth).noquote() << QStringLiteral("KDE Wallet opened its wallet %1").arg(wallet);
    KeyringNotice::answered();
}

} // namespace Auth
