#pragma once

#include "Shortcuts/KeyCombo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

namespace Shortcuts {

// The two global shortcuts, kept in "shortcuts.json": one toggles the
// popover, one refreshes now. Neither is set at first.
struct ShortcutSettings {
    std::optional<KeyCombo> togglePopover;
    std::optional<KeyCombo> refreshNow;

    // Only the shortcuts that are set: no shortcut gives {}.
    QJsonObject toJson() const;
    // Lenient per shortcut: a missing, null or unreadable one is simply not
    // set. Throws UsageCore::DecodingError only when the value is not an
    // object.
    static ShortcutSettings fromJson(const QJsonValue &value);

    friend bool operator==(const ShortcutSettings &, const ShortcutSettings &) = default;
};

} // namespace Shortcuts
