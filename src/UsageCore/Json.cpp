/*
 * Writes a JSON value as UTF-8 text with a fixed layout. A Writer walks the value recursively and
 * appends to one buffer, with the depth passed down for indentation, and the public functions
 * differ in layout, slash escaping and a final newline. Object keys are sorted, so equal values
 * give equal bytes. A number that is not finite throws out of the whole walk, and no partial text
 * is returned.
 */
#include "UsageCore/Json.h"

#include "UsageCore/EncodingError.h"
#include "UsageCore/NumberText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace UsageCore::Json {

namespace {

struct Writer {
    bool pretty;
    bool escapeSlashes;
    QByteArray out;

    void newline(int depth)
    {
        // In compact form this does nothing, so value() can call it without asking for the layout.
        if (!pretty)
            return;
        out.append('\n');
        out.append(QByteArray(depth * 2, ' '));
    }

    void string(const QString &text)
    {
        static const char hex[] = "0123456789abcdef";
        out.append('"');
        const QByteArray utf8 = text.toUtf8();
        for (char ch : utf8) {
            // Made unsigned because char may be signed: the bytes of a non-ASCII character are
            // 0x80 and above, and as negative numbers they would pass the test for control
            // characters below.
            const auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '/': out.append(escapeSlashes ? "\\/" : "/"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default:
                if (c < 0x20) {
                    out.append("\\u00");
                    out.append(hex[c >> 4]);
                    out.append(hex[c & 0xf]);
                } else {
                    out.append(ch);
                }
            }
        }
        out.append('"');
    }

    void value(const QJsonValue &v, int depth)
    {
        switch (v.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            out.append("null");
            break;
        case QJsonValue::Bool:
            out.append(v.toBool() ? "true" : "false");
            break;
        case QJsonValue::Double:
            out.append(numberText(v.toDouble()).toLatin1());
            break;
        case QJsonValue::String:
            string(v.toString());
            break;
        case QJsonValue::Array: {
            const QJsonArray array = v.toArray();
            // Returns early so that an empty array stays "[]" in the pretty form too, with no line
            // break inside.
            if (array.isEmpty()) {
                out.append("[]");
                break;
            }
            out.append('[');
            bool first = true;
            for (const QJsonValue &element : array) {
                if (!first)
                    out.append(',');
                first = false;
                newline(depth + 1);
                value(element, depth + 1);
            }
            newline(depth);
            out.append(']');
            break;
        }
        case QJsonValue::Object: {
            const QJsonObject object = v.toObject();
            if (object.isEmpty()) {
                out.append("{}");
                break;
            }
            QStringList keys = object.keys();
            // Compares UTF-16 code units, independent of the locale: "B" comes before "a".
            std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a < b; });
            out.append('{');
            bool first = true;
            for (const QString &key : keys) {
                if (!first)
                    out.append(',');
                first = false;
                newline(depth + 1);
                string(key);
                out.append(pretty ? " : " : ":");
                value(object.value(key), depth + 1);
            }
            newline(depth);
            out.append('}');
            break;
        }
        }
    }
};

QByteArray write(const QJsonValue &value, bool pretty, bool escapeSlashes)
{
    Writer writer{pretty, escapeSlashes, {}};
    writer.value(value, 0);
    return writer.out;
}

} // namespace

QByteArray pretty(const QJsonValue &value)
{
    return write(value, true, true);
}

QByteArray compact(const QJsonValue &value)
{
    return write(value, false, true);
}

QByteArray prettyUnescapedSlashes(const QJsonValue &value)
{
    // Slashes stay plain here, and the text ends in a newline, which the other two forms leave
    // out.
    QByteArray out = write(value, true, false);
    out.append('\n');
    return out;
}

QString numberText(double value)
{
    // Must come first: JSON has no notation for NaN or infinity.
    if (!std::isfinite(value))
        throw EncodingError(QStringLiteral("Cannot encode the number %1 in JSON.").arg(value));
    constexpr double limit = 9007199254740992.0; // 2^53
    // Whole numbers below 2^53 in magnitude are exact in a double and fit a qint64, so 1500.0 is
    // written "1500". Larger ones and fractions take the shortest text.
    if (value == std::trunc(value) && std::fabs(value) < limit) {
        // The cast to an integer would lose the sign of negative zero.
        if (value == 0 && std::signbit(value))
            return QStringLiteral("-0");
        return QString::number(static_cast<qint64>(value));
    }
    return NumberText::shortest(value);
}

} // namespace UsageCore::Json
