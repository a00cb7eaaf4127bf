// The last group of the menu-bar editor: the appearance every item shares
// (colours, percent used or remaining, time marker, pace colours, provider
// icons) and the colour samples of the "Colors" submenu.
#include "menu/MenuBarEditor.h"

#include "MenuBarUI/HexColor.h"
#include "Tr.h"
#include "UsageCore/Log.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>
#include <exception>

namespace App {

using MenuBarUI::ColorMode;
using MenuBarUI::MenuBarAppearance;
using Platform::MenuItem;
using Platform::MenuModel;

namespace {

// Shares its name with the helpers in MenuBarEditor.cpp; each set sits in an unnamed namespace, so
// they do not clash at link time.
MenuItem choice(const QString &title, bool on, std::function<void()> action)
{
    MenuItem item = MenuItem::withAction(title, QKeySequence(), std::move(action));
    item.checkable = true;
    item.check = on ? MenuItem::Check::on : MenuItem::Check::off;
    return item;
}

} // namespace

// The static list is built once, so the names are only marked for translation here and looked up
// with the same "App" context when the menu is made. The hex texts must stay in upper case,
// because makeColorsMenu compares them as text with the upper-cased current colour.
const QList<MenuBarEditor::Preset> &MenuBarEditor::customColors()
{
    static const QList<Preset> presets = {
        {QT_TRANSLATE_NOOP("App", "Blue"), QStringLiteral("#3B82F6")},
        {QT_TRANSLATE_NOOP("App", "Purple"), QStringLiteral("#8B5CF6")},
        {QT_TRANSLATE_NOOP("App", "Pink"), QStringLiteral("#EC4899")},
        {QT_TRANSLATE_NOOP("App", "Orange"), QStringLiteral("#F97316")},
        {QT_TRANSLATE_NOOP("App", "Teal"), QStringLiteral("#14B8A6")},
    };
    return presets;
}

std::optional<QImage> MenuBarEditor::swatch(QStringView hex, qreal devicePixelRatio)
{
    const std::optional<QColor> color = MenuBarUI::colorFromHex(hex);
    if (!color)
        return std::nullopt;
    constexpr qreal side = 12;
    // A ratio that is NaN, infinite or below 1 counts as 1, so the image size below is never zero
    // or undefined.
    const qreal ratio = std::isfinite(devicePixelRatio) && devicePixelRatio >= 1 ? devicePixelRatio : 1;
    // Rounding up keeps the whole sample inside the image: a ratio of 1.1 gives 13.2 and so 14
    // pixels, a ratio of 2 gives 24.
    const int pixels = int(std::ceil(side * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before painting starts, so that the painter works in points and the circle is 10 points
    // wide at any ratio.
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined content, so the corners around the circle would otherwise show
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*color);
    painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    // The painter has to let go of the image before the image is moved into the result.
    painter.end();
    return image;
}

// Tests the answer as it was typed and only then brings it into the stored form: 3b82f6 and
// #3b82f6 both become #3B82F6, which is the form the presets are compared in.
std::optional<QString> MenuBarEditor::storedHex(const QString &answer)
{
    if (!MenuBarUI::colorFromHex(answer))
        return std::nullopt;
    const QString withHash = answer.startsWith(QLatin1Char('#')) ? answer : QStringLiteral("#") + answer;
    return withHash.toUpper();
}

// Appends to the model that makeMenu is building. The given appearance serves for the check marks;
// each action edits the appearance found in the layout at the click.
void MenuBarEditor::addAppearanceItems(MenuModel &menu, const MenuBarAppearance &appearance)
{
    const QPointer<MenuBarEditor> self(this);
    using DisplayValue = MenuBarAppearance::DisplayValue;

    MenuItem colors;
    colors.title = Tr::tr("Colors");
    colors.submenu = makeColorsMenu(appearance);
    menu.items.append(colors);

    // This entry and the next form a pair. Each writes its own value instead of flipping one, so
    // clicking the checked entry leaves the value as it is.
    menu.items.append(choice(Tr::tr("Show Percent Used"), appearance.displayValue == DisplayValue::used, [self] {
        if (self)
            self->applyToAppearance([](MenuBarAppearance &changed) { changed.displayValue = DisplayValue::used; });
    }));
    menu.items.append(
        choice(Tr::tr("Show Percent Remaining"), appearance.displayValue == DisplayValue::remaining, [self] {
            if (self)
                self->applyToAppearance(
                    [](MenuBarAppearance &changed) { changed.displayValue = DisplayValue::remaining; });
        }));
    menu.items.append(MenuItem::separator());

    // This switch and the two after it flip the current value at the click, so they also act
    // correctly on one that changed since the menu was drawn.
    MenuItem marker = choice(Tr::tr("Show Time Marker"), appearance.showsTimeMarker, [self] {
        if (self)
            self->applyToAppearance(
                [](MenuBarAppearance &changed) { changed.showsTimeMarker = !changed.showsTimeMarker; });
    });
    marker.toolTip = Tr::tr("A tick on bars and rings where an even pace would be by now.");
    menu.items.append(marker);

    MenuItem pace = choice(Tr::tr("Color by Pace"), appearance.showsPaceColors, [self] {
        if (self)
            self->applyToAppearance(
                [](MenuBarAppearance &changed) { changed.showsPaceColors = !changed.showsPaceColors; });
    });
    pace.toolTip = Tr::tr("Green when you're using less than an even pace, blue when on pace, red when ahead of it.");
    menu.items.append(pace);

    menu.items.append(choice(Tr::tr("Show Provider Icons"), appearance.showsProviderIcons, [self] {
        if (self)
            self->applyToAppearance(
                [](MenuBarAppearance &changed) { changed.showsProviderIcons = !changed.showsProviderIcons; });
    }));
}

std::shared_ptr<MenuModel> MenuBarEditor::makeColorsMenu(const MenuBarAppearance &appearance)
{
    const QPointer<MenuBarEditor> self(this);
    auto menu = std::make_shared<MenuModel>();
    const ColorMode::Kind kind = appearance.colorMode.kind;
    // Has a value in custom mode only. Upper case lets a colour held as #3b82f6 still match the
    // Blue preset.
    const std::optional<QString> current =
        kind == ColorMode::Kind::custom ? std::optional<QString>(appearance.colorMode.hex.toUpper()) : std::nullopt;

    menu->items.append(choice(Tr::tr("By Usage Level"), kind == ColorMode::Kind::usageLevel, [self] {
        if (self)
            self->applyToAppearance([](MenuBarAppearance &changed) { changed.colorMode = ColorMode::usageLevel(); });
    }));
    menu->items.append(choice(Tr::tr("Monochrome"), kind == ColorMode::Kind::monochrome, [self] {
        if (self)
            self->applyToAppearance([](MenuBarAppearance &changed) { changed.colorMode = ColorMode::monochrome(); });
    }));
    menu->items.append(MenuItem::separator());

    // Remembers whether a preset took the check mark, so that the last entry does not claim the
    // same colour.
    bool matchesPreset = false;
    for (const Preset &preset : customColors()) {
        const bool on = current && *current == preset.hex;
        matchesPreset = matchesPreset || on;
        const QString hex = preset.hex;
        MenuItem entry = choice(QCoreApplication::translate("App", preset.name), on, [self, hex] {
            if (self)
                self->applyToAppearance([&hex](MenuBarAppearance &changed) { changed.colorMode = ColorMode::custom(hex); });
        });
        entry.image = swatch(hex).value_or(QImage());
        menu->items.append(std::move(entry));
    }

    // A custom colour outside the presets, say #123456, checks this entry and appears in its
    // title. With a preset or another colour mode the entry is unchecked and reads "Other Color…".
    const bool other = current && !matchesPreset;
    MenuItem otherEntry = choice(other ? Tr::tr("Other: %1…").arg(*current) : Tr::tr("Other Color…"), other, [self, current] {
        // current is also set for a preset colour, so the question then opens with that preset's
        // hex text.
        if (self)
            self->chooseOtherColor(current);
    });
    // The title changes with the colour, so the identity is fixed.
    otherEntry.identity = QStringLiteral("otherColor");
    if (other)
        otherEntry.image = swatch(*current).value_or(QImage());
    menu->items.append(std::move(otherEntry));
    return menu;
}

// A cancelled question, a destroyed editor or an answer that is not a colour ends this without an
// edit. When no custom colour is set, the field opens with the "#" already filled in.
QCoro::Task<void> MenuBarEditor::chooseOtherColor(std::optional<QString> current)
{
    const QPointer<MenuBarEditor> self(this);
    try {
        const std::optional<QString> answer =
            co_await askText(Tr::tr("Menu bar color"), Tr::tr("A hex color such as #3B82F6."), current.value_or(QStringLiteral("#")));
        if (!self || !answer)
            co_return;
        const std::optional<QString> stored = storedHex(*answer);
        if (!stored)
            co_return;
        const QString hex = *stored;
        self->applyToAppearance([&hex](MenuBarAppearance &changed) { changed.colorMode = ColorMode::custom(hex); });
    } catch (const std::exception &error) {
        qCWarning(UsageCore::lcApp).noquote()
            << QStringLiteral("Choosing a menu bar color failed: %1").arg(QString::fromUtf8(error.what()));
    }
}

} // namespace App
