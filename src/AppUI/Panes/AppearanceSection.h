#pragma once

#include "MenuBarUI/MenuBarAppearance.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QToolButton;

namespace AppUI {

class ColorChooser;
class PaneSection;
class SettingsModel;

// The look shared by all menu-bar items: colours, used or remaining,
// the time marker, pace colours and provider icons. Every change replaces
// the layout through the settings model at once.
class AppearanceSection : public QWidget {
    Q_OBJECT
public:
    enum class ColorChoice { level, mono, custom };

    // `chooser` null: a QColorDialog without alpha.
    explicit AppearanceSection(SettingsModel *model, ColorChooser *chooser = nullptr, QWidget *parent = nullptr);

    void render();
    void setChoice(ColorChoice choice);
    // Stores a colour picked in the well as its "#RRGGBB" text.
    void pickColor(const QColor &color);

    static ColorChoice choiceOf(const MenuBarUI::ColorMode &mode);
    // "#RRGGBB" of the colour's sRGB components (each clamped to 0…1, times
    // 255, rounded half away from zero); none for an invalid colour.
    static std::optional<QString> hexString(const QColor &color);
    // The colour the well shows: the stored text's colour, else system blue.
    QColor wellColor() const;
    ColorChooser *chooser() const { return m_chooser; }

private:
    void setFlag(bool MenuBarUI::MenuBarAppearance::*field, bool value);

    QPointer<SettingsModel> m_model;
    ColorChooser *m_chooser;
    PaneSection *m_section;
    QComboBox *m_colors;
    QWidget *m_wellRow;
    QToolButton *m_well;
    QComboBox *m_show;
    QCheckBox *m_marker;
    QCheckBox *m_pace;
    QCheckBox *m_icons;
};

} // namespace AppUI
