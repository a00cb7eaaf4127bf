#pragma once

#include <QObject>

class QDBusConnection;

namespace Auth {

// KDE's wallet opening counts as the keyring answering
// (KeyringNotice::answered()). A wallet whose password the user types only
// after every request of ours was given up on (a fetch waits 10 s for the
// keyring, D-Bus 25 s for the wallet to open) has nobody of ours waiting
// for its answer, yet whatever waited for the keyring can go on now. Its
// daemon says so with its walletOpened signal.
class WalletWatch final : public QObject {
    Q_OBJECT
public:
    // Listens on `bus` from now on, in a KDE wallet session (once per
    // process; nothing elsewhere). GUI thread only.
    static void start(const QDBusConnection &bus);

private Q_SLOTS:
    void walletOpened(const QString &wallet);

private:
    WalletWatch() = default;
};

} // namespace Auth
