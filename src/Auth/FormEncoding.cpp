/*
 * Writes and reads form-encoded name and value pairs. Encoding escapes "&" and "=" inside names
 * and values, so the separators it adds stay unambiguous.
 */
#include "Auth/FormEncoding.h"

#include <QStringList>
#include <QUrl>

namespace Auth::FormEncoding {

namespace {

QString percentEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char ch : text.toUtf8()) {
        // Unsigned, because a plain char may be negative above 0x7F and would spoil the table
        // index. For "é" the bytes C3 A9 give "%C3%A9"; a space becomes "%20", not "+".
        const auto b = static_cast<unsigned char>(ch);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
            || b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out += QChar(b);
        } else {
            out += u'%';
            out += QChar(hex[b >> 4]);
            out += QChar(hex[b & 0xf]);
        }
    }
    return out;
}

QString formDecode(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    // Done before the percent decoding, so that an encoded plus, "%2B", remains a plus.
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

} // namespace

QString encode(const QList<std::pair<QString, QString>> &pairs)
{
    QStringList parts;
    parts.reserve(pairs.size());
    for (const auto &[name, value] : pairs)
        parts.append(percentEncode(name) + u'=' + percentEncode(value));
    return parts.join(u'&');
}

QList<std::pair<QString, QString>> decode(QStringView text)
{
    QList<std::pair<QString, QString>> pairs;
    for (const QStringView piece : text.split(u'&', Qt::SkipEmptyParts)) {
        // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c". A piece
        // without one becomes a name with a null value.
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            pairs.append({formDecode(piece), QString()});
        else
            pairs.append({formDecode(piece.first(equals)), formDecode(piece.sliced(equals + 1))});
    }
    return pairs;
}

} // namespace Auth::FormEncoding
