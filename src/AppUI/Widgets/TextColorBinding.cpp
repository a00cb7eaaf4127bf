#include "AppUI/Widgets/TextColorBinding.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace AppUI {

namespace {

QPalette::ColorRole backgroundOf(QPalette::ColorRole role)
{
    switch (role) {
    case QPalette::ButtonText:
        return QPalette::Button;
    case QPalette::Text:
        return QPalette::Base;
    default:
        return QPalette::Window;
    }
}

} // namespace

TextColorBinding::TextColorBinding(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
}

TextColorBinding *TextColorBinding::of(QWidget *widget)
{
    return widget->findChild<TextColorBinding *>(QString(), Qt::FindDirectChildrenOnly);
}

void TextColorBinding::bind(QWidget *widget, Palette::Color color, QPalette::ColorRole role, qreal disabledOpacity)
{
    TextColorBinding *binding = of(widget);
    if (!binding) {
        binding = new TextColorBinding(widget);
    } else if (const auto it = binding->m_colors.constFind(int(role));
               it != binding->m_colors.cend() && it->color == color && it->disabledOpacity == disabledOpacity) {
        // Bound so already: the binding follows every palette change itself.
        return;
    }
    binding->m_colors.insert(int(role), Meaning{color, disabledOpacity});
    binding->apply();
}

void TextColorBinding::unbind(QWidget *widget, QPalette::ColorRole role)
{
    if (TextColorBinding *binding = of(widget))
        binding->m_colors.remove(int(role));
}

void TextColorBinding::apply()
{
    m_pending = false;
    // The colours the widget inherits: its own palette holds the colours
    // set here, which must not feed back.
    const QWidget *source = m_widget->parentWidget() ? m_widget->parentWidget() : m_widget;
    QPalette palette = m_widget->palette();
    bool changed = false;
    for (auto it = m_colors.cbegin(); it != m_colors.cend(); ++it) {
        const auto role = QPalette::ColorRole(it.key());
        const QColor color = Palette::text(it->color, *source, 1.0, backgroundOf(role));
        QColor disabled = color;
        disabled.setAlphaF(color.alphaF() * it->disabledOpacity);
        if (palette.color(QPalette::Active, role) != color || palette.color(QPalette::Disabled, role) != disabled) {
            palette.setColor(role, color);
            palette.setColor(QPalette::Disabled, role, disabled);
            changed = true;
        }
    }
    if (changed)
        m_widget->setPalette(palette);
}

bool TextColorBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && !m_pending
        && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange
            || event->type() == QEvent::ParentChange)) {
        // Once every widget has taken the new palette; a colour set here
        // comes back as a change that finds nothing left to do.
        m_pending = true;
        QMetaObject::invokeMethod(this, &TextColorBinding::apply, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace AppUI
