/*
 * Builds the popover's widgets once in the constructor and afterwards fills them from a Dashboard
 * the model makes. Signals of the model lead to render(), which replaces the dashboard; the timer
 * leads to renderTimes(), which moves the times in the one already held. Both then fit the scroll
 * area, the part that gives way when the screen is short. Three flags steer this: one for a queued
 * render, one for model changes missed while hidden, one for times gone old while hidden.
 * showEvent settles the last two before it starts the timer, and hideEvent stops it.
 */
#include "AppUI/Popover/PopoverView.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Popover/AccountSectionView.h"
#include "AppUI/Popover/AccountTab.h"
#include "AppUI/Popover/AccountTabs.h"
#include "AppUI/Popover/GaugeBar.h"
#include "AppUI/Popover/IconButton.h"
#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/BusyIndicator.h"
#include "AppUI/Widgets/FitLabel.h"
#include "AppUI/Widgets/FocusRing.h"
#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PaintKey.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/VisualTabOrder.h"
#include "MenuBarUI/AppLogo.h"
#include "Platform/Gui/UrlOpener.h"
#include "AppUI/Widgets/SymbolName.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace AppUI {

using namespace SymbolLiterals;

namespace {

constexpr int popoverWidth = 340;
// In milliseconds, the unit QTimer takes.
constexpr int redrawInterval = 30'000;

// A section with no gauge markers, to tell a change of the time markers alone.
Dashboard::AccountSection withoutMarkers(Dashboard::AccountSection section)
{
    // The section came by value, so the markers are cleared on a copy and the caller's section
    // keeps its own.
    for (Dashboard::Row &row : section.rows)
        row.timeMarker.reset();
    return section;
}

// Changes to what the gauges under `widget` draw.
quint64 gaugeLooks(const QWidget &widget)
{
    // findChildren searches the whole tree below the widget, so gauges nested in rows count too.
    // renderTimes only compares two of these sums, taken before and after one update of the same
    // view.
    quint64 looks = 0;
    for (const GaugeBar *gauge : widget.findChildren<GaugeBar *>())
        looks += gauge->looks();
    return looks;
}

// A line one pixel high. Its colour is resolved at each paint, so a new palette needs no more than
// a repaint.
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::resolve(Palette::Color::secondary, *this, 0.4));
    }
};

class LogoView : public QWidget {
public:
    explicit LogoView(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
        setAccessibleName(QStringLiteral("Tallybird"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor color = Palette::resolve(Palette::Color::primary, *this);
        // A hit in the cache ends the paint early, so everything the drawing below depends on has
        // to be in the key: here the size and the resolved colour. A new input to the drawing must
        // be added to it as well.
        PaintKey key;
        key << size() << color;
        QPainter painter(this);
        if (m_paintCache.reuse(painter, *this, key.bytes()))
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        MenuBarUI::AppLogo::draw(painter, QRectF(0, 0, 18, 18), 18, color);
        m_paintCache.keep(painter, *this);
    }

private:
    PaintCache m_paintCache;
};

// One service-status line of the footer: a 7-point dot in the indicator's
// colour and the text on one line; a click opens the status page.
class StatusLink : public QAbstractButton {
public:
    explicit StatusLink(QWidget *parent)
        : QAbstractButton(parent)
        , m_text(new FitLabel(Qt::ElideRight, this))
    {
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab (with a ring), not taken by a click.
        setFocusPolicy(Qt::TabFocus);
        m_text->setObjectName(QStringLiteral("statusText"));
        m_text->setFont(PopoverFonts::font(PopoverFonts::Style::caption));
        // The label covers most of the button; without this it would be the widget under the mouse
        // instead of the button.
        m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void set(const Dashboard::StatusLine &line)
    {
        // m_isSet lets the first call through even when the line equals a default-made one;
        // otherwise the text, tool tip and accessible name would stay unset.
        if (m_isSet && line == m_line)
            return;
        m_isSet = true;
        m_line = line;
        m_text->setText(line.text);
        // paintEvent does not draw the button's own text; what is seen is the label's.
        setText(line.text);
        const QString help = Tr::tr("Open %1 status page").arg(line.page.name());
        setToolTip(help.toHtmlEscaped());
        setAccessibleName(line.text);
        setProperty("indicator", UsageEngine::ServiceStatus::rawValue(line.indicator));
        updateGeometry();
        update();
    }
    const Dashboard::StatusLine &line() const { return m_line; }

    // 340 - 28 = 312 is the width left between the footer's side margins of 14. The height is
    // never less than the 7 of the dot.
    QSize sizeHint() const override { return {popoverWidth - 28, std::max(7, m_text->sizeHint().height())}; }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // The text starts at 13, after the dot's 7 and a gap of 6, and gets the remaining width, so a
    // row 312 wide leaves it 299.
    void resizeEvent(QResizeEvent *) override { m_text->setGeometry(7 + 6, 0, width() - 13, height()); }
    void paintEvent(QPaintEvent *) override
    {
        m_text->setColor(Palette::Color::primary);
        const QColor dot = Palette::resolve(Palette::status(m_line.indicator), *this);
        // The ring shows only while the window is marked as having its focus moved by the
        // keyboard.
        const bool ring = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
        PaintKey key;
        // The accent colour enters the key only with the ring, so a new accent does not throw away
        // a picture that has none.
        key << size() << dot << ring << (ring ? Palette::resolve(Palette::Color::accent, *this) : QColor());
        QPainter painter(this);
        if (m_paintCache.reuse(painter, *this, key.bytes()))
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        // Dividing by 2.0 keeps the half: in a row 16 high the dot starts at 4.5 and is truly
        // centred.
        painter.drawEllipse(QRectF(0, (height() - 7) / 2.0, 7, 7));
        FocusRing::paint(painter, *this, QRectF(rect()), 4);
        m_paintCache.keep(painter, *this);
    }

private:
    FitLabel *m_text;
    Dashboard::StatusLine m_line;
    bool m_isSet = false;
    PaintCache m_paintCache;
};

} // namespace

// Makes the widgets that exist for the view's whole life and wires them to the model. Section
// views and status rows are not among them: render() and renderFooter() create and delete those as
// accounts and pages come and go.
PopoverView::PopoverView(PopoverModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("popoverView"));
    setFixedWidth(popoverWidth);
    m_timer.setInterval(redrawInterval);
    connect(&m_timer, &QTimer::timeout, this, &PopoverView::renderTimes);

    // Header.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("popoverHeader"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 10, 14, 10);
    headerLayout->setSpacing(8);
    auto *logo = new LogoView(header);
    logo->setObjectName(QStringLiteral("popoverLogo"));
    auto *title = new QLabel(Tr::tr("Tallybird"), header);
    title->setObjectName(QStringLiteral("popoverTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(PopoverFonts::font(PopoverFonts::Style::headline));
    PaintCache::attach(title);
    m_progress = new BusyIndicator(14, header);
    m_progress->setObjectName(QStringLiteral("refreshProgress"));
    // The callbacks that capture this do nothing once the model is destroyed. The view's own
    // methods use m_model directly, so they need a living model.
    const QPointer<PopoverModel> guarded(model);
    m_refresh = new IconButton("arrow.clockwise"_symbol, Tr::tr("Refresh Now (Ctrl+R)"),
                               [guarded] {
                                   if (guarded)
                                       guarded->refresh();
                               },
                               header);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_detach = new IconButton("pin"_symbol, Tr::tr("Keep Open in a Window"),
                              [guarded] {
                                  if (guarded)
                                      guarded->detach();
                              },
                              header);
    m_detach->setObjectName(QStringLiteral("detachButton"));
    m_menu = new IconButton("ellipsis.circle"_symbol, Tr::tr("Menu"),
                            [guarded] {
                                if (guarded)
                                    guarded->showMenu(QCursor::pos());
                            },
                            header);
    m_menu->setObjectName(QStringLiteral("menuButton"));
    headerLayout->addWidget(logo);
    headerLayout->addWidget(title);
    headerLayout->addStretch(1);
    headerLayout->addWidget(m_progress);
    headerLayout->addWidget(m_refresh);
    headerLayout->addWidget(m_detach);
    headerLayout->addWidget(m_menu);

    // The whole window's: the popover opens with no focused child, and a
    // shortcut bound to the view's focus would never fire there.
    auto *refreshKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    refreshKey->setObjectName(QStringLiteral("refreshShortcut"));
    refreshKey->setContext(Qt::WindowShortcut);
    connect(refreshKey, &QShortcut::activated, this, [guarded] {
        if (guarded)
            guarded->refresh();
    });
    // Ctrl+, as beside "Settings…" in the menu.
    auto *settingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settingsKey->setObjectName(QStringLiteral("settingsShortcut"));
    settingsKey->setContext(Qt::WindowShortcut);
    connect(settingsKey, &QShortcut::activated, this, [guarded] {
        if (guarded)
            guarded->showSettings();
    });
    // Left and Right (and Ctrl+Tab, Ctrl+Shift+Tab) go from account to account.
    const std::pair<QKeySequence, int> neighbours[] = {
        {QKeySequence(Qt::Key_Left), -1},
        {QKeySequence(Qt::Key_Right), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
    };
    // Qt reports Tab with Shift held as Backtab, hence that key in the last entry.
    for (const auto &[keys, step] : neighbours) {
        auto *key = new QShortcut(keys, this);
        key->setContext(Qt::WindowShortcut);
        // Written as step = step because a structured binding cannot be captured by its bare name
        // in C++17.
        connect(key, &QShortcut::activated, this, [this, step = step] { selectNeighbour(step); });
    }

    // Sign-in prompt.
    m_signInPrompt = new QWidget(this);
    m_signInPrompt->setObjectName(QStringLiteral("signInPrompt"));
    auto *prompt = new QVBoxLayout(m_signInPrompt);
    prompt->setContentsMargins(24, 24, 24, 24);
    prompt->setSpacing(10);
    auto *promptText = new QLabel(Tr::tr("Sign in to see your usage."), m_signInPrompt);
    promptText->setObjectName(QStringLiteral("signInPromptText"));
    promptText->setTextFormat(Qt::PlainText);
    // Longer translations wrap within the popover's fixed width.
    promptText->setWordWrap(true);
    promptText->setAlignment(Qt::AlignHCenter);
    promptText->setFont(PopoverFonts::font(PopoverFonts::Style::body));
    PaneText::setColor(promptText, Palette::Color::secondary);
    PaintCache::attach(promptText);
    auto *claude = new QPushButton(Tr::tr("Sign In with Claude\u2026"), m_signInPrompt);
    claude->setObjectName(QStringLiteral("signInClaudeButton"));
    auto *chatGPT = new QPushButton(Tr::tr("Sign In with ChatGPT\u2026"), m_signInPrompt);
    chatGPT->setObjectName(QStringLiteral("signInChatGPTButton"));
    connect(claude, &QPushButton::clicked, this, [guarded] {
        if (guarded)
            guarded->signIn(UsageCore::ProviderID::claude);
    });
    connect(chatGPT, &QPushButton::clicked, this, [guarded] {
        if (guarded)
            guarded->signIn(UsageCore::ProviderID::codex);
    });
    prompt->addWidget(promptText);
    prompt->addWidget(claude, 0, Qt::AlignHCenter);
    prompt->addWidget(chatGPT, 0, Qt::AlignHCenter);

    // Account area.
    m_tabs = new AccountTabs(
        [guarded](const UsageCore::AccountID &id) {
            if (guarded)
                guarded->setSelectedAccount(id);
        },
        this);
    m_tabsDivider = new Divider(this);
    m_tabsDivider->setObjectName(QStringLiteral("tabsDivider"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("accountScrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    // Made without a parent: setWidget() below hands it to the scroll area, which then owns and
    // deletes it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("accountContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(14, 14, 14, 14);
    m_contentLayout->setSpacing(14);
    // The stretch stays last because render() inserts section views at index 0. It takes the spare
    // height, so a short section keeps to the top.
    m_contentLayout->addStretch(1);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the automatic background fill of its widget on.
    m_content->setAutoFillBackground(false);

    // Footer.
    m_footerDivider = new Divider(this);
    m_footerDivider->setObjectName(QStringLiteral("footerDivider"));
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("popoverFooter"));
    m_footerLayout = new QVBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(14, 8, 14, 8);
    m_footerLayout->setSpacing(4);
    m_footerText = new QLabel(m_footer);
    m_footerText->setObjectName(QStringLiteral("footerText"));
    m_footerText->setTextFormat(Qt::PlainText);
    m_footerText->setFont(PopoverFonts::font(PopoverFonts::Style::caption));
    PaneText::setColor(m_footerText, Palette::Color::secondary);
    PaintCache::attach(m_footerText);
    // This label and the save problems stay at the end of the footer: renderFooter() inserts the
    // status rows from index 0, pushing both down.
    m_footerLayout->addWidget(m_footerText);
    m_saveProblemText = new QLabel(m_footer);
    m_saveProblemText->setObjectName(QStringLiteral("saveProblemText"));
    m_saveProblemText->setTextFormat(Qt::PlainText);
    m_saveProblemText->setWordWrap(true);
    m_saveProblemText->setFont(PopoverFonts::font(PopoverFonts::Style::caption));
    PaneText::setColor(m_saveProblemText, Palette::Color::red);
    PaintCache::attach(m_saveProblemText);
    m_footerLayout->addWidget(m_saveProblemText);

    auto *root = new QVBoxLayout(this);
    // heightAroundScrollArea() adds up only the heights of the items in this layout. Margins or
    // spacing given here would be missing from its sum, and the view would outgrow its height
    // limit by as much.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(header);
    root->addWidget(new Divider(this));
    root->addWidget(m_signInPrompt);
    root->addWidget(m_tabs);
    root->addWidget(m_tabsDivider);
    root->addWidget(m_scroll);
    root->addWidget(m_footerDivider);
    root->addWidget(m_footer);
    // Takes the surplus when the window is taller than the content, as the scroll area has a fixed
    // height. It holds no widget, so heightAroundScrollArea() passes over it.
    root->addStretch(1);

    // These four go through scheduleRender(), so several signals in one turn of the event loop
    // cost one render.
    connect(model, &PopoverModel::dataChanged, this, &PopoverView::scheduleRender);
    connect(model, &PopoverModel::clockStyleChanged, this, &PopoverView::scheduleRender);
    connect(model, &PopoverModel::saveProblemsChanged, this, &PopoverView::scheduleRender);
    connect(model, &PopoverModel::languageChanged, this, &PopoverView::scheduleRender);
    // Rendered at once instead of queued, so the chosen section is in place when this handler
    // returns. A render already queued then finds its flag cleared and does nothing.
    connect(model, &PopoverModel::selectedAccountChanged, this, [this] {
        if (isVisible())
            render();
        else
            m_stale = true;
    });
    connect(model, &PopoverModel::layoutChanged, this, [this] {
        // The section views re-lay themselves out first (their own connection).
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                render();
            else
                m_stale = true;
        });
    });
    connect(model, &PopoverModel::detachedChanged, this, [this] {
        m_detach->setVisible(!m_model->isDetached());
    });
    m_detach->setVisible(!model->isDetached());
    // The view is not visible yet, but this fills it so that its size can be asked for before the
    // first showing. It also clears the stale flags, so a showing with no change in between does
    // not render again.
    render();
}

int PopoverView::maximumScrollHeight() const
{
    const int designed = m_model->layout() == UsageEngine::PopoverLayout::cards ? 680 : 520;
    if (!m_heightLimit)
        return designed;
    // Room for a few lines of content at the least.
    constexpr int smallest = 80;
    // With a limit of 600 and 150 taken by the rest, the cards layout gets 450 instead of 680.
    // With a limit of 200 only 50 would be left, so 80 is used and the view goes over its limit.
    return std::min(designed, std::max(smallest, *m_heightLimit - heightAroundScrollArea()));
}

void PopoverView::setHeightLimit(std::optional<int> limit)
{
    if (m_heightLimit == limit)
        return;
    m_heightLimit = limit;
    fitScrollArea();
}

// Walks the root layout and adds what each shown item wants, so a new row added there is counted
// without a change here.
int PopoverView::heightAroundScrollArea() const
{
    int height = 0;
    QLayout *root = layout();
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem *item = root->itemAt(i);
        QWidget *widget = item->widget();
        // isHidden() and not !isVisible(): before the window is shown no child is visible, yet
        // those not hidden on purpose will take up room and must count.
        if (!widget || widget == m_scroll || widget->isHidden())
            continue;
        // Wrapped text, such as a long save problem in the footer, gets taller as it gets
        // narrower, so it is measured at the width it will have.
        height += item->hasHeightForWidth() ? item->heightForWidth(std::max(width(), popoverWidth))
                                            : item->sizeHint().height();
    }
    return height;
}

void PopoverView::scheduleRender()
{
    // Nobody sees a hidden view: it renders when it is shown again.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    if (m_renderPending)
        return;
    // Stays set until the queued call or a direct render() clears it; further changes until then
    // add no second call.
    m_renderPending = true;
    QTimer::singleShot(0, this, [this] {
        // A render() that ran in the meantime has cleared the flag and already shows the change.
        if (!m_renderPending)
            return;
        m_renderPending = false;
        if (isVisible())
            render();
        else
            m_stale = true;
    });
}

void PopoverView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A render made just before showing (to size the window) stands.
    bringUpToDate();
    m_timer.start();
}

void PopoverView::setFollowsWidth(bool follows)
{
    m_followsWidth = follows;
    if (follows) {
        // setFixedWidth() pinned both the minimum and the maximum to 340, so both are set anew;
        // the minimum alone would leave the view unable to grow.
        setMinimumWidth(popoverWidth);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    } else {
        setFixedWidth(popoverWidth);
    }
    fitScrollArea();
}

// Only a new width counts. fitScrollArea() changes heights itself, and answering those would call
// it again for its own result.
void PopoverView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Wider, the content's lines wrap less: the scroll area fits again.
    if (m_followsWidth && event->oldSize().width() != width())
        fitScrollArea();
}

bool PopoverView::focusNextPrevChild(bool next)
{
    // Applied on every move, as render() may have added tabs, sections or status rows since the
    // last one, and Qt puts new widgets in the focus chain by creation and not by position.
    VisualTabOrder::apply(this);
    if (!QWidget::focusNextPrevChild(next))
        return false;
    // A control of the account area scrolled out of sight comes into view,
    // with room for its focus ring.
    QWidget *focused = QApplication::focusWidget();
    if (focused && m_content->isAncestorOf(focused))
        m_scroll->ensureWidgetVisible(focused, 0, 4);
    return true;
}

void PopoverView::selectNeighbour(int step)
{
    // The tabs are hidden with fewer than two accounts, and the arrow keys then do nothing.
    if (m_tabs->isHidden())
        return;
    const std::optional<UsageCore::AccountID> target = m_tabs->neighbour(step);
    if (!target)
        return;
    // Asked before the selection changes, because the change renders the view and may alter the
    // tabs.
    QWidget *focused = QApplication::focusWidget();
    const bool onTab = focused && m_tabs->isAncestorOf(focused);
    m_model->setSelectedAccount(*target);
    // The focus moves along when it was on a tab.
    if (onTab) {
        if (AccountTab *tab = m_tabs->tab(*target))
            tab->setFocus(Qt::TabFocusReason);
    }
}

void PopoverView::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    // The next showing starts at the top of the account area.
    m_scroll->verticalScrollBar()->setValue(0);
    // Ages and countdowns are out of date by the next showing.
    m_timesOld = true;
    QWidget::hideEvent(event);
}

// The stale flag goes first: render() covers the times as well and clears both flags. With neither
// set, as right after a render, nothing is done.
void PopoverView::bringUpToDate()
{
    if (m_stale)
        render();
    else if (m_timesOld)
        renderTimes();
}

void PopoverView::renderTimes()
{
    if (m_stale) {
        render();
        return;
    }
    m_timesOld = false;
    // Only the time moved since the last render (every other change of the
    // model makes it stale): the tabs, the status lines, the save problems
    // and which section shows stay as they are.
    const std::optional<QString> footer = m_dashboard.footer;
    if (!m_model->renewTimes(m_dashboard, m_model->clock().now())) {
        render();
        return;
    }
    bool changed = false;
    if (const std::optional<Dashboard::AccountSection> shown = m_model->shownSection(m_dashboard.accounts)) {
        AccountSectionView *view = m_sections.value(shown->id);
        // Only render() creates section views and switches between them, so a missing view or
        // another account than the one on screen is left to it.
        if (!view || shown->id != m_shownAccount) {
            render();
            return;
        }
        if (!(view->section() == *shown)) {
            // When only the gauges' markers moved, the section looks other
            // only if a marker moved onto other pixels.
            const bool onlyMarkers = withoutMarkers(view->section()) == withoutMarkers(*shown);
            // This count and the comparison above read what the view holds now, so both must come
            // before setSection(). If only markers moved and the sum is the same afterwards,
            // changed stays false and no rendered() follows.
            const quint64 before = gaugeLooks(*view);
            view->setSection(*shown);
            changed = !onlyMarkers || gaugeLooks(*view) != before;
        }
    }
    if (m_dashboard.footer != footer) {
        renderFooter();
        changed = true;
    }
    // Also when nothing here changed: the content may have another height
    // since (its fonts, its style).
    fitScrollArea();
    if (changed)
        Q_EMIT rendered();
}

// Takes everything from a fresh dashboard but reuses the widgets, so focus and scroll position
// survive a refresh of the same account.
void PopoverView::render()
{
    // The flags are cleared before the work, so a change reported while this runs marks or queues
    // another render instead of being lost.
    m_renderPending = false;
    m_stale = false;
    m_timesOld = false;
    // Ages and countdowns are made at the real current time.
    // Only the shown account's section is made whole: the others show
    // their tabs only.
    m_dashboard = m_model->shownDashboard(m_model->clock().now());
    const QList<Dashboard::AccountSection> &accounts = m_dashboard.accounts;

    // Any account counts, not just the shown one, so the indicator may run while the visible
    // section is idle.
    const bool refreshing =
        std::any_of(accounts.begin(), accounts.end(), [](const auto &s) { return s.isRefreshing; });
    m_progress->setVisible(refreshing);
    m_detach->setVisible(!m_model->isDetached());

    const bool empty = accounts.isEmpty();
    m_signInPrompt->setVisible(empty);
    m_scroll->setVisible(!empty);

    const std::optional<Dashboard::AccountSection> shown = m_model->shownSection(accounts);
    const bool tabs = accounts.size() > 1;
    m_tabs->setVisible(tabs);
    m_tabsDivider->setVisible(tabs);
    if (tabs)
        m_tabs->setSections(accounts, shown ? std::optional(shown->id) : std::nullopt);

    // One section view per account, kept across renders; only the shown one
    // is on screen.
    for (auto it = m_sections.begin(); it != m_sections.end();) {
        // Views of accounts that are gone are deleted, which also takes them out of the layout.
        // erase() returns the next entry, so the iterator advances only in the other branch.
        const bool present = std::any_of(accounts.begin(), accounts.end(),
                                         [&](const auto &s) { return s.id == it.key(); });
        if (!present) {
            delete it.value();
            it = m_sections.erase(it);
        } else {
            ++it;
        }
    }
    // The others are hidden before the shown one appears, so the layout never has two sections to
    // place; hidden ones take no height.
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (!shown || it.key() != shown->id)
            it.value()->hide();
    }
    if (shown) {
        AccountSectionView *view = m_sections.value(shown->id);
        if (!view) {
            view = new AccountSectionView(m_model, m_content);
            view->setObjectName(QStringLiteral("accountSection_") + shown->id.rawValue);
            m_contentLayout->insertWidget(0, view);
            m_sections.insert(shown->id, view);
        }
        view->setSection(*shown);
        view->show();
    }
    // Another account starts at the top of the account area.
    const std::optional<UsageCore::AccountID> shownId = shown ? std::optional(shown->id) : std::nullopt;
    // Compared before m_shownAccount is overwritten. Going from no account to one, or back, counts
    // as another account too.
    const bool otherAccount = shownId != m_shownAccount;
    m_shownAccount = shownId;

    renderFooter();
    fitScrollArea();
    if (otherAccount)
        m_scroll->verticalScrollBar()->setValue(0);
    Q_EMIT rendered();
}

void PopoverView::renderFooter()
{
    QList<UsageEngine::StatusPage> pages;
    int index = 0;
    for (const Dashboard::StatusLine &line : std::as_const(m_dashboard.statuses)) {
        // The map holds plain QWidget pointers because StatusLink is known only in this file. The
        // cast holds as long as nothing but this method fills the map.
        auto *row = static_cast<StatusLink *>(m_statusRows.value(line.page));
        if (!row) {
            row = new StatusLink(m_footer);
            row->setObjectName(QStringLiteral("statusLine_") + line.page.rawValue());
            // The callback needs its own copy: line refers into m_dashboard, which the next render
            // replaces.
            const UsageEngine::StatusPage page = line.page;
            connect(row, &QAbstractButton::clicked, this, [this, page] {
                const QUrl url = page.pageURL();
                // Looked up at the click and not when the row is made, so a function set later
                // also serves existing rows.
                if (openUrl)
                    openUrl(url);
                else
                    Platform::UrlOpener::open(url);
            });
            m_statusRows.insert(line.page, row);
        }
        row->set(line);
        // Moved only when not in its place already.
        if (m_footerLayout->indexOf(row) != index) {
            m_footerLayout->removeWidget(row);
            m_footerLayout->insertWidget(index, row);
        }
        ++index;
        // A new row counts as hidden until shown, and the layout gives hidden rows no height. It
        // is shown here, before render() measures the footer.
        if (row->isHidden())
            row->show();
        pages.append(line.page);
    }
    // Rows whose page is no longer in the dashboard are deleted, so each remaining row belongs to
    // a line handled above.
    for (auto it = m_statusRows.begin(); it != m_statusRows.end();) {
        if (!pages.contains(it.key())) {
            delete it.value();
            it = m_statusRows.erase(it);
        } else {
            ++it;
        }
    }

    m_footerText->setText(m_dashboard.footer.value_or(QString()));
    m_footerText->setVisible(m_dashboard.footer.has_value());

    const QStringList &problems = m_model->saveProblems();
    m_saveProblemText->setText(problems.join(u'\n'));
    m_saveProblemText->setVisible(!problems.isEmpty());

    // One of the three is enough to keep the footer; with none, its divider goes too and the view
    // ends at the content.
    const bool footer = !m_dashboard.statuses.isEmpty() || m_dashboard.footer.has_value() || !problems.isEmpty();
    m_footer->setVisible(footer);
    m_footerDivider->setVisible(footer);
}

void PopoverView::fitScrollArea()
{
    // Without accounts the scroll area is hidden behind the sign-in prompt, and its height does
    // not matter.
    if (m_dashboard.accounts.isEmpty())
        return;
    QLayout *layout = m_content->layout();
    // Applies layout changes still pending from setSection(), so the heights below belong to the
    // new content.
    layout->activate();
    // Measured at the width left beside a scroll bar: a row whose reset and
    // pace lines only fit side by side without it must not bring it back.
    const int width = std::max(this->width(), popoverWidth) - m_scroll->verticalScrollBar()->sizeHint().width();
    const int content = std::max(layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                             : layout->totalSizeHint().height(),
                                 layout->totalMinimumSize().height());
    // Content of 300 under a maximum of 680 gives 300 and no scrolling; content of 900 gives 680
    // and scrolls.
    const int height = std::min(content, maximumScrollHeight());
    // The same height again leaves the window's layout alone.
    if (m_scroll->minimumHeight() == height && m_scroll->maximumHeight() == height)
        return;
    m_scroll->setFixedHeight(height);
    updateGeometry();
}

} // namespace AppUI
