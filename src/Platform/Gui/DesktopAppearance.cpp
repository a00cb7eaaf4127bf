/*
 * Works out one light or dark state from the portal's scheme and the application palette, and
 * hands it to the status bar and to listeners of appearanceChanged(). A portal answer enters
 * through schemeChanged(), which may swap the palette; a palette or theme change enters through
 * eventFilter(). Both end in update(), which computes the state afresh. m_before holds a palette
 * from the time a dark one is set here until the old one is given back, and m_told is the state
 * last announced.
 */
#include "Platform/Gui/DesktopAppearance.h"

#include "Platform/Gui/StatusBar.h"

#include <QEvent>
#include <QGuiApplication>

namespace Platform {

DesktopAppearance::DesktopAppearance(const QDBusConnection &bus, StatusBar *statusBar, QObject *parent)
    : QObject(parent)
    , m_portal(new ColorSchemePortal(bus, this))
    , m_statusBar(statusBar)
{
    connect(m_portal, &ColorSchemePortal::schemeChanged, this, &DesktopAppearance::schemeChanged);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

DesktopAppearance::~DesktopAppearance()
{
    // The application object may be gone by now, in which case there is no filter left to remove.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void DesktopAppearance::start()
{
    // The status bar gets a state from what is known now, without waiting for the portal.
    update();
    m_portal->start();
}

Appearance DesktopAppearance::appearance() const
{
    // No answer and an explicit "no preference" count the same: both leave the switch and let the
    // palette decide.
    switch (m_portal->scheme().value_or(ColorSchemePortal::Scheme::noPreference)) {
    case ColorSchemePortal::Scheme::dark:
        return Appearance::dark;
    case ColorSchemePortal::Scheme::light:
        return Appearance::light;
    case ColorSchemePortal::Scheme::noPreference:
        break;
    }
    return appearanceOf(QGuiApplication::palette());
}

void DesktopAppearance::schemeChanged()
{
    // An empty optional compares unequal to dark, so a scheme without a value also brings the old
    // palette back.
    const bool dark = m_portal->scheme() == ColorSchemePortal::Scheme::dark;
    // The test of m_before keeps a second "dark" from saving our own dark palette as the one to
    // restore. A palette that is dark already is left alone, and as nothing is saved then, nothing
    // is restored later.
    if (dark && !m_before && appearanceOf(QGuiApplication::palette()) == Appearance::light) {
        m_before = QGuiApplication::palette();
        QGuiApplication::setPalette(darkPalette());
    } else if (!dark && m_before) {
        // Copied out first because reset() destroys the stored palette. Once m_before is empty, a
        // later "dark" can save the palette of that time.
        const QPalette before = *m_before;
        m_before.reset();
        QGuiApplication::setPalette(before);
    }
    // Needed even when no palette was set: with a dark palette, going from "no preference" to
    // "light" runs neither branch, yet the state turns from dark to light.
    update();
}

void DesktopAppearance::update()
{
    const Appearance now = appearance();
    if (m_statusBar)
        m_statusBar->setAppearance(now);
    // The status bar was told above in either case, as its items must draw again for a new palette
    // of the same state; the signal is for a changed state only. m_told starts empty, so the first
    // call emits.
    if (m_told == now)
        return;
    m_told = now;
    Q_EMIT appearanceChanged();
}

bool DesktopAppearance::eventFilter(QObject *watched, QEvent *event)
{
    // Another palette (or theme) for the whole application: without a
    // portal's answer the state follows it.
    if (watched == QCoreApplication::instance()
        && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        update();
    return QObject::eventFilter(watched, event);
}

QPalette DesktopAppearance::darkPalette()
{
    const QColor window(0x24, 0x24, 0x24);
    const QColor text(0xFF, 0xFF, 0xFF);
    const QColor base(0x1E, 0x1E, 0x1E);
    const QColor button(0x36, 0x36, 0x36);
    const QColor disabledText(0x80, 0x80, 0x80);
    // Carries white text at 4.8:1 and stands out from the window at 3.2:1.
    const QColor highlight(0x1C, 0x71, 0xD8);

    // The bevel shades (light, midlight, mid, dark, shadow) from the button
    // and window colours, the rest set here.
    QPalette palette(button, window);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        // A disabled field takes the window's colour (0x24 grey, not 0x1E) and so blends into it.
        palette.setColor(group, QPalette::Base, disabled ? window : base);
        palette.setColor(group, QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
        palette.setColor(group, QPalette::Text, disabled ? disabledText : text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        palette.setColor(group, QPalette::BrightText, QColor(0xFF, 0x7B, 0x63));
        palette.setColor(group, QPalette::Highlight, disabled ? QColor(0x3A, 0x3A, 0x3A) : highlight);
        palette.setColor(group, QPalette::HighlightedText, disabled ? disabledText : text);
        palette.setColor(group, QPalette::Link, QColor(0x99, 0xC1, 0xF1));
        palette.setColor(group, QPalette::LinkVisited, QColor(0xDC, 0x8A, 0xDD));
        palette.setColor(group, QPalette::ToolTipBase, QColor(0x38, 0x38, 0x38));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9A));
    }
    return palette;
}

} // namespace Platform
