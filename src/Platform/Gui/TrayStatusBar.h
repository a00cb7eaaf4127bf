#pragma once
#include "Platform/Gui/StatusBar.h"

#include <QList>
#include <optional>

class QScreen;

namespace Platform {

class TrayStatusItem;

// Status items in the panel: StatusNotifierItems of our own while a
// StatusNotifierWatcher holds its name, else QSystemTrayIcons (XEmbed).
class TrayStatusBar final : public StatusBar {
    Q_OBJECT
public:
    explicit TrayStatusBar(QObject *parent = nullptr);

    StatusItem *createItem(const QString &autosaveName) override;
    void removeItem(StatusItem *item) override;
    Appearance appearance() const override;
    void setAppearance(Appearance appearance) override;
    bool hasHost() const override;

    bool hasSessionBus() const { return m_sessionBus; }
    // A StatusNotifierWatcher holds its name on the session bus.
    bool hasWatcher() const { return m_watcher; }

    // The ratio images are drawn at: the highest screen ratio, at least 2.
    static qreal devicePixelRatio();
    // The last anchor any item reported (hot keys and notification clicks
    // open the popover there), else the primary screen's top-right corner.
    std::optional<QRect> lastAnchor() const;
    void noteAnchor(const QRect &rect) { m_lastAnchor = rect; }
    QList<TrayStatusItem *> items() const { return m_items; }

private:
    void watchScreen(QScreen *screen);
    void watcherChanged(bool present);

    QList<TrayStatusItem *> m_items;
    std::optional<Appearance> m_appearance;
    std::optional<QRect> m_lastAnchor;
    bool m_sessionBus = false;
    bool m_watcher = false;
};

} // namespace Platform
