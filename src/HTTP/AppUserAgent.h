#pragma once

#include <QString>

// The "User-Agent" value of every request:
// "Tallybird/<version or dev> (Linux <x.y.z>)".
namespace HTTP::AppUserAgent {

QString value();
// The first three numbers of a kernel release text, missing ones 0
// ("6.1.0-18-amd64" → "6.1.0", "5.10" → "5.10.0").
QString systemVersion(const QString &release);
QString value(const QString &version, const QString &release);

} // namespace HTTP::AppUserAgent
