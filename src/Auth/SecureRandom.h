#pragma once

#include <QByteArray>
#include <QString>

// Bytes from the kernel's cryptographic random source (getrandom). A failure
// of the source stops the process; nothing else is ever returned.
namespace Auth::SecureRandom {

QByteArray bytes(int count);
// Base64URL of `count` random bytes (32 bytes → 43 characters).
QString token(int count);

} // namespace Auth::SecureRandom
