/*
 * Turns bytes into URL-safe Base64 text and back. encode() leaves the work to Qt, while decode()
 * checks each character itself. It first rewrites the text into the standard alphabet with
 * padding, then reads it in groups of four through sextet().
 */
#include "Auth/Base64URL.h"

namespace Auth::Base64URL {

namespace {

// Knows the standard alphabet only, so decode() must replace '-' and '_' before calling it; -1
// marks any other character.
int sextet(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

} // namespace

QString encode(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> decode(QStringView text)
{
    QString s = text.toString();
    s.replace(u'-', u'+');
    s.replace(u'_', u'/');
    // One byte takes two characters and two bytes take three, so a remainder of 1 cannot occur: a
    // lone character carries just 6 bits.
    const qsizetype r = s.size() % 4;
    if (r == 1)
        return std::nullopt;
    if (r == 2)
        s += QStringLiteral("==");
    else if (r == 3)
        s += u'=';

    // Strict standard Base64: whole groups of four, padding only at the end.
    QByteArray out;
    out.reserve(s.size() / 4 * 3);
    for (qsizetype i = 0; i < s.size(); i += 4) {
        const bool last = i + 4 == s.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char16_t c = s[i + k].unicode();
            if (c == u'=') {
                if (!last || k < 2)
                    return std::nullopt;
                ++pad;
                v[k] = 0;
                continue;
            }
            if (pad > 0)
                return std::nullopt;
            v[k] = sextet(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        // "TWFu" gives 19, 22, 5 and 46, which join into 0x4D616E, the bytes of "Man". Each
        // padding character drops one byte from the end.
        const quint32 bits = (quint32(v[0]) << 18) | (quint32(v[1]) << 12) | (quint32(v[2]) << 6) | quint32(v[3]);
        out.append(char((bits >> 16) & 0xff));
        if (pad < 2)
            out.append(char((bits >> 8) & 0xff));
        if (pad < 1)
            out.append(char(bits & 0xff));
    }
    // Empty text runs through no group and yields an empty array, not none.
    return out;
}

} // namespace Auth::Base64URL
