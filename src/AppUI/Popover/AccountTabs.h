#pragma once

#include "AppUI/Popover/Dashboard.h"

#include <QHash>
#include <QScrollArea>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace AppUI {

class AccountTab;

// The strip of account tabs shown when there are several accounts: one
// capsule per section with the provider's symbol and the tab label, the
// selected one tinted, an orange dot on unselected tabs that need attention.
// Scrolls sideways when the tabs do not fit, with either wheel; a newly
// selected tab is scrolled into view. Tabs are kept by account.
class AccountTabs : public QScrollArea {
    Q_OBJECT
public:
    explicit AccountTabs(std::function<void(const UsageCore::AccountID &)> select, QWidget *parent = nullptr);

    void setSections(const QList<Dashboard::AccountSection> &sections,
                     const std::optional<UsageCore::AccountID> &selected);
    // The tab of an account, or null.
    AccountTab *tab(const UsageCore::AccountID &account) const { return m_tabs.value(account); }
    QList<AccountTab *> tabs() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void revealSelected();

    std::function<void(const UsageCore::AccountID &)> m_select;
    QWidget *m_strip;
    QHBoxLayout *m_layout;
    QHash<UsageCore::AccountID, AccountTab *> m_tabs;
    QList<UsageCore::AccountID> m_order;
    std::optional<UsageCore::AccountID> m_selected;
};

} // namespace AppUI
