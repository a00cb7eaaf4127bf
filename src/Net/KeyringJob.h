#pragma once

#include <QString>

#include <functional>

namespace Net {

// QtKeychain's error numbers, as the module passes them on.
enum class KeyringError : int {
    none = 0,
    entryNotFound = 1,
    couldNotDeleteEntry = 2,
    accessDeniedByUser = 3,
    accessDenied = 4,
    noBackendAvailable = 5,
    notImplemented = 6,
    otherError = 7,
};

// One read, write or removal of a keyring item (never stored anywhere but
// the keyring). Deleting it lets the job go: a running one finishes on its
// own, without calling back.
class KeyringJob {
public:
    enum class Kind { read, write, remove };

    virtual ~KeyringJob() = default;
    // Called once when the job ends (replaceable while it runs; called from
    // the keyring's answer, never from inside start()).
    virtual void setFinished(std::function<void()> finished) = 0;
    virtual void start() = 0;
    // Once finished.
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
    virtual QString text() const = 0;
};

} // namespace Net
