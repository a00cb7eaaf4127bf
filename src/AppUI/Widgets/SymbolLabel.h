#pragma once

#include "AppUI/Widgets/PopoverPalette.h"

#include <QWidget>

namespace AppUI {

// Shows one symbol image in a colour of the popover's palette. Its property
// "symbol" holds the symbol's name.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString &symbol, int points, Palette::Color color, QWidget *parent = nullptr);

    QString symbol() const;
    void setSymbol(const QString &symbol);
    Palette::Color color() const { return m_color; }
    void setColor(Palette::Color color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_points;
    Palette::Color m_color;
};

} // namespace AppUI
