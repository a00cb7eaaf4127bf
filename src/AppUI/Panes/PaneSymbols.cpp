/*
 * Supplies the symbols of the settings panes as a name, a picture widget or a tool button's icon,
 * leaving the lookup and drawing to the shared symbol classes.
 */
#include "AppUI/Panes/PaneSymbols.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Widgets/SymbolLabel.h"
#include "AppUI/Widgets/Symbols.h"
#include "MenuBarUI/ProviderGlyph.h"

#include <QIcon>
#include <QPixmap>
#include <QToolButton>

namespace AppUI::PaneSymbols {

QString provider(UsageCore::ProviderID provider)
{
    return MenuBarUI::ProviderGlyph::symbolName(provider);
}

QWidget *picture(const QString &symbol, int points, Palette::Color color, QWidget *parent)
{
    return new SymbolLabel(symbol, points, color, parent);
}

void decorate(QToolButton *button, const QString &symbol, const QString &help, int points)
{
    button->setProperty("symbol", symbol);
    // A button on a 1.0 screen still gets an image made for 2.0.
    const qreal ratio = std::max<qreal>(2.0, button->devicePixelRatioF());
    // The colour is fixed in the image here, so showing another palette's colour takes a new call.
    const QImage image = Symbols::image(symbol, points, Palette::resolve(Palette::Color::primary, *button), ratio);
    button->setIcon(QIcon(QPixmap::fromImage(image)));
    button->setIconSize(QSize(points, points));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(help.toHtmlEscaped());
    button->setAccessibleName(help);
}

} // namespace AppUI::PaneSymbols
