#pragma once

#include "AppUI/Popover/Dashboard.h"

#include <QHash>
#include <QScrollArea>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace AppUI {

class AccountTab;

// The strip of account tabs shown when there are several accounts: one
// capsule per section with the provider's symbol and the tab label, the
// selected one tinted, an orange dot on unselected tabs that need attention.
// A tab is at most AccountTab::maximumTabWidth wide, so at least two show.
// When the tabs do not fit, arrows at the strip's ends scroll to the hidden
// ones, as either wheel does; a newly selected tab is scrolled into view.
// Tabs are kept by account.
class AccountTabs : public QScrollArea {
    Q_OBJECT
public:
    explicit AccountTabs(std::function<void(const UsageCore::AccountID &)> select, QWidget *parent = nullptr);

    void setSections(const QList<Dashboard::AccountSection> &sections,
                     const std::optional<UsageCore::AccountID> &selected);
    // The tab of an account, or null.
    AccountTab *tab(const UsageCore::AccountID &account) const { return m_tabs.value(account); }
    QList<AccountTab *> tabs() const;
    // The account `step` tabs from the selected one (-1: to its left), or
    // none past either end.
    std::optional<UsageCore::AccountID> neighbour(int step) const;
    // The arrows that scroll to hidden tabs (shown only when some are).
    QAbstractButton *leftArrow() const { return m_left; }
    QAbstractButton *rightArrow() const { return m_right; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void revealSelected();
    void updateArrows();
    // Scrolls the next hidden tab on that side fully into view.
    void scrollTowards(int direction);

    std::function<void(const UsageCore::AccountID &)> m_select;
    QWidget *m_strip;
    QHBoxLayout *m_layout;
    QHash<UsageCore::AccountID, AccountTab *> m_tabs;
    QList<UsageCore::AccountID> m_order;
    std::optional<UsageCore::AccountID> m_selected;
    // The selection changed while hidden: it is scrolled into view on showing,
    // when the strip has its real size.
    bool m_revealOnShow = false;
    QAbstractButton *m_left;
    QAbstractButton *m_right;
};

} // namespace AppUI
