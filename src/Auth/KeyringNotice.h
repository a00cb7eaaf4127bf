#pragma once

#include <QObject>

namespace Auth {

// "The keyring answered": said when the keyring answers again after a job
// was given up on for time (it may have been asking the user for its
// password, or to create a wallet), so that whatever waited for it tries
// again now instead of at its next turn. The keychain token store notes
// every job given up on and every job that ends with an answer; other code
// that learns the keyring is usable again (a wallet that opened) calls
// answered() as well. GUI thread only.
class KeyringNotice : public QObject {
    Q_OBJECT
public:
    static KeyringNotice *instance();

    // A keyring job was given up on: it did not answer in time.
    static void gaveUp();
    // The keyring answered (a job ended done, or finding nothing): emits
    // answeredAgain(), from the event loop, when a job was given up on since
    // it last did.
    static void answered();

Q_SIGNALS:
    void answeredAgain();

private:
    KeyringNotice() = default;
    bool m_gaveUp = false;
};

} // namespace Auth
