#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

// Base64 in the URL-safe alphabet without padding (RFC 4648 §5).
namespace Auth::Base64URL {

QString encode(const QByteArray &data);
// Strict: a length of 1 modulo 4, or any character outside the alphabet
// (either alphabet; correct padding allowed), gives none.
std::optional<QByteArray> decode(QStringView text);

} // namespace Auth::Base64URL
