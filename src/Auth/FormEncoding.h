#pragma once

#include <QList>
#include <QString>
#include <utility>

// application/x-www-form-urlencoded bodies: every byte outside
// A–Z a–z 0–9 - . _ ~ is percent-encoded with upper-case hex.
namespace Auth::FormEncoding {

QString encode(const QList<std::pair<QString, QString>> &pairs);

} // namespace Auth::FormEncoding
