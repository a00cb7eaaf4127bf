#pragma once

#include "UsageCore/MetricRef.h"
#include "UsageCore/ProviderID.h"

#include <QWidget>

#include <functional>

class QCheckBox;

namespace AppUI {

// One offered limit in the status-line options: the provider's symbol, the
// limit's title and a toggle that puts it on the line or takes it off.
class StatuslineLimitRow : public QWidget {
    Q_OBJECT
public:
    StatuslineLimitRow(const UsageCore::MetricRef &ref, UsageCore::ProviderID provider, QWidget *parent = nullptr);

    const UsageCore::MetricRef &ref() const { return m_ref; }
    QCheckBox *toggle() const { return m_toggle; }
    // Shows the title and whether the line holds the limit; calls nothing.
    void display(const QString &title, bool chosen);

    // Called with the new state when the user flips the toggle.
    std::function<void(const UsageCore::MetricRef &, bool)> onToggle;

private:
    UsageCore::MetricRef m_ref;
    QCheckBox *m_toggle;
};

} // namespace AppUI
