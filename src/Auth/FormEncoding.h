#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

// application/x-www-form-urlencoded text: what we send encodes every byte
// outside A–Z a–z 0–9 - . _ ~ with upper-case hex.
namespace Auth::FormEncoding {

QString encode(const QList<std::pair<QString, QString>> &pairs);

// Reads form-encoded text as a browser does: pairs split at "&" (empty ones
// skipped), name and value at the first "=", "+" is a space, then %XX
// sequences are UTF-8 bytes.
QList<std::pair<QString, QString>> decode(QStringView text);

} // namespace Auth::FormEncoding
