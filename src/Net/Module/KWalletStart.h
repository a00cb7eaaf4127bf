#pragma once

#include <functional>

namespace Net {

// QtKeychain picks its backend once per process, at the first job: where it
// tries KDE's wallet (isKWalletSession()) it asks kwalletd5 for its wallet's
// name and takes the Secret Service instead when no answer comes within
// about half a second. A kwalletd5 that the bus starts on demand usually
// takes longer than that, so which keyring held the tokens depended on
// whether the daemon ran already. Before the first job the bus is asked to
// start kwalletd5 (where it is installed), and jobs start once it runs or
// could not be started: the choice is then the same on every start.
namespace KWalletStart {

// Calls `then` once the daemon is settled: at once when it is (or nothing is
// to be started), else from the bus's answer. GUI thread only.
void whenSettled(std::function<void()> then);

} // namespace KWalletStart

} // namespace Net
