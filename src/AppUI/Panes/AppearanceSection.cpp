/*
 * Edits the appearance part of the menu bar layout: colour mode, displayed value and three
 * switches. User input goes to the model through updateLayout(), and render() copies the model's
 * layout back into the controls. The section does not subscribe to the model, so its owner has to
 * call render() after the layout changes.
 */
#include "AppUI/Panes/AppearanceSection.h"

#include "AppUI/Tr.h"
#include "AppUI/Widgets/ColorChooser.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Settings/SettingsModel.h"
#include "MenuBarUI/HexColor.h"
#include "Platform/Gui/SystemColor.h"
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace AppUI {

namespace {

// The tags are the item data of the colour picker. The constructor stores them, render() finds the
// current entry by them and the activated handler compares against them, so all three must go
// through this function.
QString choiceTag(AppearanceSection::ColorChoice choice)
{
    switch (choice) {
    case AppearanceSection::ColorChoice::level:
        return QStringLiteral("level");
    case AppearanceSection::ColorChoice::mono:
        return QStringLiteral("mono");
    case AppearanceSection::ColorChoice::custom:
        break;
    }
    return QStringLiteral("custom");
}

// Stored when the user switches to "One color" from another mode, before any colour is picked.
const QString defaultCustomHex = QStringLiteral("#3B82F6");

} // namespace

AppearanceSection::ColorChoice AppearanceSection::choiceOf(const MenuBarUI::ColorMode &mode)
{
    switch (mode.kind) {
    case MenuBarUI::ColorMode::Kind::usageLevel:
        return ColorChoice::level;
    case MenuBarUI::ColorMode::Kind::monochrome:
        return ColorChoice::mono;
    case MenuBarUI::ColorMode::Kind::custom:
        break;
    }
    return ColorChoice::custom;
}

// Gives "#RRGGBB" in upper case and drops alpha; an invalid colour gives nothing. Each component
// is limited to 0 to 1, scaled to 255 and rounded: red 0.5, green 0, blue 1 become 128, 0 and 255,
// so "#8000FF". The width of 2 with a zero fill keeps small values at two digits, such as "0A" for
// 10.
std::optional<QString> AppearanceSection::hexString(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    // An extended colour is read as it stands, with components that may lie below 0 or above 1,
    // and is limited below. Other colour models are converted to RGB first.
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    auto component = [](float c) -> int {
        if (!(c > 0))
            return 0; // 0 or less (and not a number)
        return int(std::round(double(std::min(c, 1.0f)) * 255.0));
    };
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

AppearanceSection::AppearanceSection(SettingsModel *model, ColorChooser *chooser, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_chooser(chooser ? chooser : new DialogColorChooser(this))
{
    setObjectName(QStringLiteral("appearanceSection"));
    // A chooser without a parent is adopted by the section; one that has a parent stays with its
    // owner.
    if (!m_chooser->parent())
        m_chooser->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_section = new PaneSection(Tr::tr("Appearance"), this);
    outer->addWidget(m_section);
    QVBoxLayout *rows = m_section->rows();
    QWidget *box = m_section->box();

    m_colors = new QComboBox(box);
    m_colors->setObjectName(QStringLiteral("colorModePicker"));
    m_colors->addItem(Tr::tr("By usage level"), choiceTag(ColorChoice::level));
    m_colors->addItem(Tr::tr("Monochrome"), choiceTag(ColorChoice::mono));
    m_colors->addItem(Tr::tr("One color"), choiceTag(ColorChoice::custom));
    PaneText::labelledRow(rows, box, Tr::tr("Colors"), m_colors);

    m_wellRow = new QWidget(box);
    m_wellRow->setObjectName(QStringLiteral("colorWellRow"));
    auto *wellLayout = new QVBoxLayout(m_wellRow);
    wellLayout->setContentsMargins(0, 0, 0, 0);
    m_well = new QToolButton(m_wellRow);
    m_well->setObjectName(QStringLiteral("colorWell"));
    m_well->setAccessibleName(Tr::tr("Color"));
    m_well->setIconSize(QSize(36, 16));
    PaneText::labelledRow(wellLayout, m_wellRow, Tr::tr("Color"), m_well);
    rows->addWidget(m_wellRow);

    m_show = new QComboBox(box);
    m_show->setObjectName(QStringLiteral("displayValuePicker"));
    m_show->addItem(Tr::tr("Percent used"), MenuBarUI::MenuBarAppearance::rawValue(
                                            MenuBarUI::MenuBarAppearance::DisplayValue::used));
    m_show->addItem(Tr::tr("Percent remaining"), MenuBarUI::MenuBarAppearance::rawValue(
                                                 MenuBarUI::MenuBarAppearance::DisplayValue::remaining));
    //: Label of a choice between percent used and percent remaining.
    PaneText::labelledRow(rows, box, Tr::tr("Show"), m_show);

    // Builds a check box with its explanation underneath and returns the box for wiring up. The
    // caption's object name is the box's name plus "Help", and its left margin of 22 indents it
    // below the box's text.
    auto toggle = [&](const QString &title, const QString &help, const QString &name) {
        auto *holder = new QWidget(box);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        auto *check = new WrappingCheckBox(PaneText::escapeMnemonic(title), holder);
        check->setObjectName(name);
        layout->addWidget(check);
        QLabel *caption = PaneText::caption(help, Palette::Color::secondary, holder);
        caption->setObjectName(name + QStringLiteral("Help"));
        caption->setContentsMargins(22, 0, 0, 0);
        layout->addWidget(caption);
        rows->addWidget(holder);
        return check;
    };
    m_marker = toggle(Tr::tr("Show time marker"), Tr::tr("A tick on bars and rings where an even pace would be by now."),
                      QStringLiteral("timeMarkerToggle"));
    m_pace = toggle(Tr::tr("Color the marker by pace"), Tr::tr("Green when under an even pace, blue on pace, red ahead of it."),
                    QStringLiteral("paceColorsToggle"));
    m_icons = toggle(Tr::tr("Show provider icons"), Tr::tr("A Claude or ChatGPT mark before each provider's values."),
                     QStringLiteral("providerIconsToggle"));

    // activated is emitted only when the user chooses an entry, not by setCurrentIndex(), so
    // render() cannot feed a value back into the model. A tag that is neither mono nor custom
    // counts as level.
    connect(m_colors, &QComboBox::activated, this, [this](int index) {
        const QString value = m_colors->itemData(index).toString();
        if (value == choiceTag(ColorChoice::mono))
            setChoice(ColorChoice::mono);
        else if (value == choiceTag(ColorChoice::custom))
            setChoice(ColorChoice::custom);
        else
            setChoice(ColorChoice::level);
    });
    connect(m_well, &QToolButton::clicked, this, [this] { m_chooser->open(wellColor()); });
    connect(m_chooser, &ColorChooser::colorPicked, this, &AppearanceSection::pickColor);
    // The item data holds the raw value, which is turned back into the enum here; text that names
    // no display value is ignored.
    connect(m_show, &QComboBox::activated, this, [this](int index) {
        const auto value = MenuBarUI::MenuBarAppearance::displayValueFromRaw(m_show->itemData(index).toString());
        if (!value || !m_model)
            return;
        const auto displayValue = *value;
        m_model->updateLayout(
            [displayValue](MenuBarUI::MenuBarLayout &layout) { layout.appearance.displayValue = displayValue; });
    });
    // clicked rather than toggled, because setChecked() in render() emits the latter but not the
    // former.
    connect(m_marker, &QCheckBox::clicked, this,
            [this](bool on) { setFlag(&MenuBarUI::MenuBarAppearance::showsTimeMarker, on); });
    connect(m_pace, &QCheckBox::clicked, this,
            [this](bool on) { setFlag(&MenuBarUI::MenuBarAppearance::showsPaceColors, on); });
    connect(m_icons, &QCheckBox::clicked, this,
            [this](bool on) { setFlag(&MenuBarUI::MenuBarAppearance::showsProviderIcons, on); });
    render();
}

// Serves as the swatch and as the chooser's starting colour. Without a model, in another mode or
// when the stored hex cannot be read, it falls back to the system blue that suits the palette's
// light or dark appearance.
QColor AppearanceSection::wellColor() const
{
    if (m_model) {
        const MenuBarUI::ColorMode &mode = m_model->layout().appearance.colorMode;
        if (mode.kind == MenuBarUI::ColorMode::Kind::custom)
            if (const auto color = MenuBarUI::colorFromHex(mode.hex))
                return *color;
    }
    return Platform::SystemColor::resolve(Platform::SystemColor::Name::blue, Platform::appearanceOf(palette()));
}

void AppearanceSection::render()
{
    if (!m_model)
        return;
    // Setting the controls below must not look like user input to anything listening to them.
    const QSignalBlocker b1(m_colors), b2(m_show), b3(m_marker), b4(m_pace), b5(m_icons), b6(m_well);
    const MenuBarUI::MenuBarAppearance &appearance = m_model->layout().appearance;
    // The position is found by tag, so the entries can be reordered without touching this line.
    m_colors->setCurrentIndex(m_colors->findData(choiceTag(choiceOf(appearance.colorMode))));
    const bool custom = appearance.colorMode.kind == MenuBarUI::ColorMode::Kind::custom;
    // The colour well makes sense only for a single colour, so its whole row, label included, is
    // hidden in the other modes.
    m_wellRow->setVisible(custom);
    if (custom) {
        const QColor color = wellColor();
        // The same size as the icon size set in the constructor, so the swatch fills the well.
        QPixmap swatch(36, 16);
        swatch.fill(color);
        m_well->setIcon(QIcon(swatch));
        m_well->setProperty("color", color);
    }
    m_show->setCurrentIndex(
        m_show->findData(MenuBarUI::MenuBarAppearance::rawValue(appearance.displayValue)));
    m_marker->setChecked(appearance.showsTimeMarker);
    m_pace->setChecked(appearance.showsPaceColors);
    m_icons->setChecked(appearance.showsProviderIcons);
}

// Choosing level or mono replaces the whole colour mode, including a custom hex. Going from "One
// color" to "Monochrome" and back therefore ends at the default colour, not at the one picked
// earlier.
void AppearanceSection::setChoice(ColorChoice choice)
{
    if (!m_model)
        return;
    MenuBarUI::ColorMode mode;
    switch (choice) {
    case ColorChoice::level:
        mode = MenuBarUI::ColorMode::usageLevel();
        break;
    case ColorChoice::mono:
        mode = MenuBarUI::ColorMode::monochrome();
        break;
    case ColorChoice::custom:
        // Choosing the active entry again must not overwrite the picked colour with the default.
        if (m_model->layout().appearance.colorMode.kind == MenuBarUI::ColorMode::Kind::custom)
            return; // the stored colour stays; nothing to report
        mode = MenuBarUI::ColorMode::custom(defaultCustomHex);
        break;
    }
    m_model->updateLayout([mode](MenuBarUI::MenuBarLayout &layout) { layout.appearance.colorMode = mode; });
}

// A pick sets the custom mode whatever the mode is by then, so a colour chosen after switching
// away brings "One color" back. An invalid colour has no hex and changes nothing.
void AppearanceSection::pickColor(const QColor &color)
{
    const std::optional<QString> hex = hexString(color);
    if (!hex || !m_model)
        return;
    const MenuBarUI::ColorMode mode = MenuBarUI::ColorMode::custom(*hex);
    m_model->updateLayout([mode](MenuBarUI::MenuBarLayout &layout) { layout.appearance.colorMode = mode; });
}

// The member pointer says which switch to write, so the three check boxes share one setter. Both
// arguments are captured by value, and the other appearance fields stay as the model has them.
void AppearanceSection::setFlag(bool MenuBarUI::MenuBarAppearance::*field, bool value)
{
    if (!m_model)
        return;
    m_model->updateLayout([field, value](MenuBarUI::MenuBarLayout &layout) { layout.appearance.*field = value; });
}

} // namespace AppUI
