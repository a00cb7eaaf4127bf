#pragma once

#include "AppUI/Popover/Dashboard.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace AppUI {

class AccountSectionView;
class AccountTabs;
class BusyIndicator;
class IconButton;
class PopoverModel;

// The dashboard, 340 wide: a header with the logo, the title and the
// refresh, detach and menu buttons; a sign-in prompt when there are no
// accounts, else the account tabs (several accounts) and the shown account's
// section in a scroll area; a footer with the status pages and the time of
// the last update. It renders at the real current time when shown, every
// 30 seconds while shown, and soon after any change of the model's data
// while shown; a hidden view does no work and brings itself up to date once
// on showing: wholly after a change of the model, else only what shows the
// time.
// Every action leaves through the model; the view itself only changes the
// selected account.
class PopoverView : public QWidget {
    Q_OBJECT
public:
    explicit PopoverView(PopoverModel *model, QWidget *parent = nullptr);

    PopoverModel *model() const { return m_model; }
    // The dashboard drawn last; only the shown account's section is whole
    // (see PopoverModel::shownDashboard).
    const Dashboard &dashboard() const { return m_dashboard; }
    // Builds the dashboard now and updates every widget in place.
    void render();
    // What showing does first: render() when the model changed since the
    // last render, else renderTimes() when the view was hidden since.
    void bringUpToDate();
    // Brings what shows the time to now (the shown section and the footer),
    // updating only the widgets whose texts or marks changed; render() when
    // the model changed.
    void renderTimes();
    // The longest the scroll area grows before it scrolls: 680 for cards,
    // 520 for the list, less when the whole view would be taller than its
    // height limit.
    int maximumScrollHeight() const;
    // The most the whole view may take on screen (the room its window has);
    // none: no limit but the scroll area's own.
    void setHeightLimit(std::optional<int> limit);
    std::optional<int> heightLimit() const { return m_heightLimit; }
    // The popover keeps its 340; the detached window's view is at least
    // that and follows the window's width.
    void setFollowsWidth(bool follows);
    QTimer &redrawTimer() { return m_timer; }
    // Opens a status page; the system's browser unless replaced.
    std::function<void(const QUrl &)> openUrl;

Q_SIGNALS:
    // The view's preferred size may have changed.
    void rendered();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Tab follows the controls in reading order and scrolls the one it
    // reaches into view.
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRender();
    // Left, Right, Ctrl+Tab: the account beside the shown one.
    void selectNeighbour(int step);
    void renderFooter();
    void fitScrollArea();
    // The height of everything shown but the scroll area.
    int heightAroundScrollArea() const;

    PopoverModel *m_model;
    Dashboard m_dashboard;
    QTimer m_timer;
    bool m_renderPending = false;
    std::optional<int> m_heightLimit;
    // A change came while hidden: the next showing renders.
    bool m_stale = true;
    // Hidden since the last render: the next showing renders the times.
    bool m_timesOld = true;
    bool m_followsWidth = false;

    BusyIndicator *m_progress;
    IconButton *m_refresh;
    IconButton *m_detach;
    IconButton *m_menu;
    QWidget *m_signInPrompt;
    AccountTabs *m_tabs;
    QWidget *m_tabsDivider;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
    QHash<UsageCore::AccountID, AccountSectionView *> m_sections;
    // The account whose section was shown last.
    std::optional<UsageCore::AccountID> m_shownAccount;
    QWidget *m_footerDivider;
    QWidget *m_footer;
    QVBoxLayout *m_footerLayout;
    QHash<UsageEngine::StatusPage, QWidget *> m_statusRows;
    QLabel *m_footerText;
    // Saves that fail and wait, one line each.
    QLabel *m_saveProblemText;
};

} // namespace AppUI
