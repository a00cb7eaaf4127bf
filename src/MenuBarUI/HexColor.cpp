/*
 * Turns a typed colour such as "#FF8000" into a QColor, refusing the whole text as soon as its
 * length or one digit does not fit.
 */
#include "MenuBarUI/HexColor.h"

#include "UsageEngine/ProviderText.h"

namespace MenuBarUI {

namespace {
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
} // namespace

std::optional<QColor> colorFromHex(QStringView text)
{
    const QString trimmed = UsageEngine::ProviderText::trimSpacesAndTabs(text);
    QStringView digits = trimmed;
    if (digits.startsWith(u'#'))
        digits = digits.sliced(1);
    if (digits.size() != 6)
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Each new digit moves the earlier ones up four bits, so "FF8000" ends as 0xFF8000 and
        // splits into 255, 128 and 0.
        value = value * 16 + quint32(digit);
    }
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

} // namespace MenuBarUI
