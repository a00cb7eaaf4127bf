/*
 * Builds the menu-bar fonts from one family setting shared by the whole process.
 */
#include "MenuBarUI/MenuBarFonts.h"

#include <QFontDatabase>

namespace MenuBarUI::MenuBarFonts {

namespace {
// Created on first use. A change affects fonts built afterwards; those already handed out keep
// their family.
QString &familyOverride()
{
    static QString family;
    return family;
}
} // namespace

void setFamilyOverride(const QString &family)
{
    familyOverride() = family;
}

QFont system(int size, QFont::Weight weight)
{
    QFont font = familyOverride().isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                            : QFont(familyOverride());
    font.setPixelSize(size);
    font.setWeight(weight);
    font.setItalic(false);
    return font;
}

QFont monospacedDigit(int size, QFont::Weight weight)
{
    return system(size, weight);
}

} // namespace MenuBarUI::MenuBarFonts
