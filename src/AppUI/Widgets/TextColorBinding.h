#pragma once

#include "AppUI/Widgets/PopoverPalette.h"

#include <QHash>
#include <QObject>
#include <QPalette>

class QWidget;

namespace AppUI {

// Gives a widget's text role a colour by meaning (Palette::text) and gives it
// again whenever the palette it inherits changes, so text stays readable
// when the desktop switches between light, dark and high-contrast colours.
class TextColorBinding : public QObject {
    Q_OBJECT
public:
    // `role` is a text role: WindowText (on Window), ButtonText (on Button)
    // or Text (on Base). Disabled, the colour has `disabledOpacity`.
    static void bind(QWidget *widget, Palette::Color color, QPalette::ColorRole role, qreal disabledOpacity = 1.0);
    // The role keeps whatever colour is set next.
    static void unbind(QWidget *widget, QPalette::ColorRole role);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TextColorBinding(QWidget *widget);
    static TextColorBinding *of(QWidget *widget);
    void apply();

    QWidget *m_widget;
    struct Meaning {
        Palette::Color color;
        qreal disabledOpacity;
    };
    QHash<int, Meaning> m_colors;
    bool m_pending = false;
};

} // namespace AppUI
