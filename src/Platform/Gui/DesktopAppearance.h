#pragma once

#include "Platform/ColorSchemePortal.h"
#include "Platform/Gui/SystemColor.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

#include <optional>

namespace Platform {

class StatusBar;

// The application's one light/dark state: the Settings portal's colour
// scheme where it answers, followed live; else dark when the application
// palette's window colour is dark. On the portal's "dark" the application
// takes a dark palette (unless its palette is dark already), on "light" or
// "no preference" it gets back the palette it had before. Every change of
// the state, and every change of the application palette, reaches the
// status bar, whose items then draw again.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    DesktopAppearance(const QDBusConnection &bus, StatusBar *statusBar, QObject *parent = nullptr);
    ~DesktopAppearance() override;

    // Tells the status bar the state of the moment and asks the portal.
    void start();
    Appearance appearance() const;
    const ColorSchemePortal &portal() const { return *m_portal; }

    // The palette a dark desktop gets: every text role reads at 4.5:1 or
    // better on its background, and the highlight carries white text.
    static QPalette darkPalette();

Q_SIGNALS:
    void appearanceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schemeChanged();
    void update();

    ColorSchemePortal *m_portal;
    QPointer<StatusBar> m_statusBar;
    // The application palette before the dark one was set.
    std::optional<QPalette> m_before;
    std::optional<Appearance> m_told;
};

} // namespace Platform
