#pragma once

#include "AppUI/Popover/Dashboard.h"
#include "AppUI/Widgets/PaintCache.h"

#include <QAbstractButton>

#include <optional>

namespace AppUI {

// One tab of the account strip (see AccountTabs). The property "symbol"
// holds the provider's symbol name.
class AccountTab : public QAbstractButton {
    Q_OBJECT
public:
    // The widest a tab grows: two always fit the popover's strip side by
    // side; a longer name is elided.
    static constexpr int maximumTabWidth = 150;

    explicit AccountTab(QWidget *parent = nullptr);

    // False when the tab showed all that already.
    bool set(const Dashboard::AccountSection &section, bool selected);
    bool isSelected() const { return m_selected; }
    bool showsAttentionDot() const { return m_needsAttention && !m_selected; }
    QString label() const { return m_label; }
    // The label as drawn at the tab's width ("…" at the end when cut).
    QString shownLabel() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_selected = false;
    bool m_needsAttention = false;
    bool m_isSet = false;
    struct Shown {
        QString label;
        bool selected = false;
        int width = 0;
        QString text;
    };
    mutable std::optional<Shown> m_shown;
    PaintCache m_paintCache;
};

} // namespace AppUI
