#include "AppUI/Panes/PaneSymbols.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Widgets/SymbolLabel.h"
#include "AppUI/Widgets/Symbols.h"
#include "MenuBarUI/ProviderGlyph.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace AppUI::PaneSymbols {

namespace {

QString glyph(const QString &symbol)
{
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("dice"), QStringLiteral("\u2684")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("\u21A9")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("\u26A0")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("\u26A0")},
        {QStringLiteral("pause.circle"), QStringLiteral("\u23F8")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("\u22EF")},
        {QStringLiteral("asterisk"), QStringLiteral("\u2731")},
        {QStringLiteral("circle.hexagonpath"), QStringLiteral("\u2B21")},
        {QStringLiteral("dollarsign.circle"), QStringLiteral("$")},
    };
    return glyphs.value(symbol, QStringLiteral("\u2022"));
}

bool hasImage(const QString &symbol)
{
    return QFile::exists(Symbols::path(symbol));
}

} // namespace

QString provider(UsageCore::ProviderID provider)
{
    return MenuBarUI::ProviderGlyph::symbolName(provider);
}

QWidget *picture(const QString &symbol, int points, Palette::Color color, QWidget *parent)
{
    if (hasImage(symbol))
        return new SymbolLabel(symbol, points, color, parent);
    auto *label = new QLabel(glyph(symbol), parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("symbol", symbol);
    QFont font = label->font();
    font.setPixelSize(points);
    label->setFont(font);
    PaneText::setColor(label, color);
    return label;
}

void decorate(QToolButton *button, const QString &symbol, int points)
{
    button->setProperty("symbol", symbol);
    if (hasImage(symbol)) {
        const qreal ratio = 2.0;
        const QImage image = Symbols::image(symbol, points, Palette::resolve(Palette::Color::primary, *button), ratio);
        button->setIcon(QIcon(QPixmap::fromImage(image)));
        button->setIconSize(QSize(points, points));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        button->setText(glyph(symbol));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
}

} // namespace AppUI::PaneSymbols
