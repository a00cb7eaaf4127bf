#pragma once
#include "Platform/Gui/SystemColor.h"
#include "Platform/Gui/StatusItem.h"

#include <QObject>

namespace Platform {

// Creates and removes status items. The bar owns its items; removeItem
// deletes the item (later, so a caller still on its stack is safe).
class StatusBar : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual StatusItem *createItem(const QString &autosaveName) = 0;
    virtual void removeItem(StatusItem *item) = 0;

    // The app-wide light/dark state; a change reaches every item.
    virtual Appearance appearance() const = 0;
    virtual void setAppearance(Appearance appearance) = 0;

    // Whether any panel shows the items (a StatusNotifierWatcher or an
    // XEmbed tray). Without one the application has no icon at all.
    virtual bool hasHost() const { return true; }

Q_SIGNALS:
    // Screens were added or removed, or one changed geometry, ratio or
    // the primary role. Arrives in bursts.
    void screensChanged();
};

} // namespace Platform
