/*
 * Builds the row's widgets once in the constructor and from then on only refreshes them from a
 * local copy of the account and from the snapshot and state the store holds for its id. User edits
 * leave through SettingsModel::updateAccount and never touch that copy, which changes only when
 * the pane calls render() with a new account. The actions menu is emptied and refilled on each
 * render and again just before it opens. The model is held weakly, so the code that needs it
 * checks for null first and does nothing without it.
 */
#include "AppUI/Panes/AccountRow.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Tr.h"
#include "UsageEngine/ProviderText.h"
#include "AppUI/Widgets/SymbolName.h"
#include "AppUI/Widgets/MenuButton.h"
#include "AppUI/Widgets/Destructive.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace AppUI {

using namespace SymbolLiterals;

namespace {

struct Status {
    QString text;
    QString symbol;
    Palette::Color color;
};

// The order of the checks is the order of precedence: a pause hides whatever the store reports,
// and an account without a state entry, or in a state other than these two, gets no label. A
// paused account that also needs a new sign-in shows "Paused", while its menu still offers the
// sign-in, because rebuildMenu() reads the state by itself.
std::optional<Status> statusOf(const UsageEngine::Account &account, const UsageEngine::UsageStore &store)
{
    if (account.isPaused)
        return Status{Tr::tr("Paused"), "pause.circle"_symbol, Palette::Color::secondary};
    const auto state = store.states().constFind(account.id);
    if (state == store.states().constEnd())
        return std::nullopt;
    if (state->kind == UsageEngine::AccountState::Kind::needsReauth)
        return Status{Tr::tr("Sign in again"), "exclamationmark.triangle.fill"_symbol, Palette::Color::orange};
    if (state->kind == UsageEngine::AccountState::Kind::failed)
        return Status{Tr::tr("Refresh failing"), "exclamationmark.triangle"_symbol, Palette::Color::yellow};
    return std::nullopt;
}

} // namespace

AccountRow::AccountRow(SettingsModel *model, const UsageEngine::Account &account, int index, int count,
                       std::function<void()> signOut, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_account(account)
    , m_index(index)
    , m_count(count)
    , m_signOut(std::move(signOut))
{
    setObjectName(QStringLiteral("accountRow"));
    setProperty("accountId", account.id.rawValue);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 4);
    outer->setSpacing(6);

    // The account line.
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    outer->addLayout(line);

    m_symbol = PaneSymbols::picture(PaneSymbols::provider(account.provider), 14, Palette::Color::primary, this);
    m_symbol->setObjectName(QStringLiteral("providerSymbol"));
    auto *symbolBox = new QWidget(this);
    // The fixed width makes the titles of all rows start at the same place, even when the pictures
    // differ in width.
    symbolBox->setFixedWidth(18);
    auto *symbolLayout = new QHBoxLayout(symbolBox);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(m_symbol, 0, Qt::AlignCenter);
    line->addWidget(symbolBox);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    line->addLayout(texts);

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    texts->addLayout(titleLine);
    m_title = PaneText::label(account.provider.headingName(), this);
    m_title->setObjectName(QStringLiteral("providerTitle"));
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    titleLine->addWidget(m_title);

    m_plan = PaneText::label({}, this);
    m_plan->setObjectName(QStringLiteral("planBadge"));
    QFont badgeFont = m_plan->font();
    // pointSizeF() is -1 for a font sized in pixels, so 10 points stand in as the base then. A 12
    // point font gives a 9 point badge, the fallback 7.5.
    badgeFont.setPointSizeF((badgeFont.pointSizeF() > 0 ? badgeFont.pointSizeF() : 10.0) * 0.75);
    badgeFont.setWeight(QFont::Medium);
    m_plan->setFont(badgeFont);
    // The style rule selects by object name, so it has to match the name set above or the badge
    // loses its background and padding.
    QColor fill = Palette::resolve(Palette::Color::secondary, *this, 0.15);
    m_plan->setStyleSheet(QStringLiteral("QLabel#planBadge { background: rgba(%1,%2,%3,%4); border-radius: 7px; "
                                         "padding: 1px 6px; }")
                              .arg(fill.red())
                              .arg(fill.green())
                              .arg(fill.blue())
                              .arg(fill.alphaF()));
    titleLine->addWidget(m_plan);

    // Text and symbol share this holder so that render() can show or hide both at once. The symbol
    // is not created here; render() inserts it when there is a status.
    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_statusLayout = new QHBoxLayout(m_status);
    m_statusLayout->setContentsMargins(0, 0, 0, 0);
    m_statusLayout->setSpacing(3);
    m_statusText = PaneText::caption({}, Palette::Color::secondary, m_status);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setWordWrap(false);
    m_statusLayout->addWidget(m_statusText);
    titleLine->addWidget(m_status);
    titleLine->addStretch(1);

    m_label = PaneText::elidedLabel(account.label, this, Qt::ElideMiddle);
    m_label->setObjectName(QStringLiteral("accountLabel"));
    PaneText::styleCaption(m_label, Palette::Color::secondary);
    texts->addWidget(m_label);

    line->addStretch(1);

    auto *actions = new MenuButton(this);
    actions->setShowsIndicator(false);
    m_actions = actions;
    m_actions->setObjectName(QStringLiteral("actionsButton"));
    m_actions->setAutoRaise(true);
    PaneSymbols::decorate(m_actions, "ellipsis.circle"_symbol, Tr::tr("Actions"), 16);
    m_menu = new ActionsMenu(m_actions);
    m_menu->setObjectName(QStringLiteral("actionsMenu"));
    m_actions->setMenu(m_menu);
    // Entries carry the position and the pause wording of the moment they were built, so the menu
    // is refreshed right before the user sees it.
    connect(m_menu, &QMenu::aboutToShow, this, &AccountRow::rebuildMenu);
    line->addWidget(m_actions, 0, Qt::AlignVCenter);

    // The nickname line.
    auto *nicknameLine = new QHBoxLayout;
    nicknameLine->setSpacing(6);
    outer->addLayout(nicknameLine);
    m_nickname = new QLineEdit(this);
    m_nickname->setObjectName(QStringLiteral("nicknameField"));
    m_nickname->setPlaceholderText(Tr::tr("Nickname (optional)"));
    m_nickname->setAccessibleName(Tr::tr("Nickname"));
    connect(m_nickname, &QLineEdit::returnPressed, this, &AccountRow::save);
    nicknameLine->addWidget(m_nickname, 1);

    m_dice = new QToolButton(this);
    m_dice->setObjectName(QStringLiteral("suggestNameButton"));
    PaneSymbols::decorate(m_dice, "dice"_symbol, Tr::tr("Suggest a fun name"), 14);
    connect(m_dice, &QToolButton::clicked, this, &AccountRow::suggest);
    nicknameLine->addWidget(m_dice);

    // render() without arguments leaves the nickname field alone, so the stored name has to be
    // loaded separately here.
    loadNickname();
    rebuildMenu();
    render();
}

// Text still being typed survives a change to anything but the nickname. If the user has typed
// half a name and the account is paused or moved meanwhile, the nicknames compare equal and the
// field is not reloaded.
void AccountRow::render(const UsageEngine::Account &account, int index, int count)
{
    // Must be compared before m_account is overwritten, or the two would always be equal.
    const bool nicknameChanged = account.nickname != m_account.nickname;
    m_account = account;
    m_index = index;
    m_count = count;
    if (nicknameChanged) {
        // Without the reset, a name saved here, then changed elsewhere, could not be entered
        // again: save() would take it for the one already handed over.
        m_lastSaved.reset();
        loadNickname();
    }
    render();
}

void AccountRow::render()
{
    if (!m_model)
        return;
    const QSignalBlocker blocker(m_nickname);
    const UsageEngine::UsageStore &store = *m_model->store();

    m_title->setText(m_account.provider.headingName());
    m_label->setText(m_account.label);

    // An account without a snapshot, or whose snapshot names no plan, hides the badge instead of
    // showing an empty pill.
    std::optional<QString> plan;
    const auto snapshot = store.snapshots().constFind(m_account.id);
    if (snapshot != store.snapshots().constEnd() && snapshot->plan)
        plan = snapshot->plan->displayName;
    m_plan->setText(plan.value_or(QString()));
    m_plan->setVisible(plan.has_value());

    const std::optional<Status> status = statusOf(m_account, store);
    m_status->setVisible(status.has_value());
    if (status) {
        m_statusText->setText(status->text);
        PaneText::styleCaption(m_statusText, status->color);
        // Set after styleCaption so that the status text ends up with the same font as the account
        // label.
        m_statusText->setFont(m_label->font());
        // The picture is replaced only when its symbol or colour differs, so repeated renders keep
        // the same widget. The comparison reads properties stored on the picture itself:
        // "paletteColor" is written below, "symbol" is expected on what PaneSymbols::picture
        // returns.
        if (!m_statusSymbol || m_statusSymbol->property("symbol").toString() != status->symbol
            || m_statusSymbol->property("paletteColor").toInt() != int(status->color)) {
            // Deleting the widget also takes it out of the layout; on the first status the pointer
            // is null and this does nothing.
            delete m_statusSymbol;
            m_statusSymbol = PaneSymbols::picture(status->symbol, 11, status->color, m_status);
            m_statusSymbol->setObjectName(QStringLiteral("statusSymbol"));
            m_statusSymbol->setProperty("paletteColor", int(status->color));
            m_statusLayout->insertWidget(0, m_statusSymbol);
            // A child created under a parent that is already visible starts hidden.
            m_statusSymbol->show();
        }
        // Keeps the title line from squeezing the status text. It depends on text and font, so it
        // comes after both are set.
        m_statusText->setMinimumSize(m_statusText->sizeHint());
    }
    rebuildMenu();
}

// isVisibleTo() asks whether the label would show if the row did, so the answer holds even while
// the row or its window is hidden.
QString AccountRow::statusText() const
{
    return m_status->isVisibleTo(const_cast<AccountRow *>(this)) ? m_statusText->text() : QString();
}

// The handlers capture id, provider and index by value, so an entry acts on what it was built for.
// Without a model the menu stays empty.
void AccountRow::rebuildMenu()
{
    m_menu->clear();
    if (!m_model)
        return;
    const UsageEngine::UsageStore &store = *m_model->store();
    const auto state = store.states().constFind(m_account.id);
    const bool needsReauth = state != store.states().constEnd()
        && state->kind == UsageEngine::AccountState::Kind::needsReauth;
    QPointer<SettingsModel> model = m_model;
    const UsageCore::AccountID id = m_account.id;
    const UsageCore::ProviderID provider = m_account.provider;

    if (needsReauth) {
        QAction *again = m_menu->addAction(PaneText::escapeMnemonic(Tr::tr("Sign In Again\u2026")));
        again->setObjectName(QStringLiteral("signInAgainAction"));
        connect(again, &QAction::triggered, this, [model, provider, id] {
            if (model && model->onSignInAgain)
                model->onSignInAgain(provider, id);
        });
    }
    QAction *pause = m_menu->addAction(m_account.isPaused ? Tr::tr("Resume Refreshing") : Tr::tr("Pause Refreshing"));
    pause->setObjectName(QStringLiteral("pauseAction"));
    // The flip is applied to the account the model passes in, not to this row's copy, which may be
    // older.
    connect(pause, &QAction::triggered, this, [model, id] {
        if (model)
            model->updateAccount(id, [](UsageEngine::Account &account) { account.isPaused = !account.isPaused; });
    });
    if (m_count >= 2) {
        m_menu->addSeparator();
        const int index = m_index;
        QAction *up = m_menu->addAction(Tr::tr("Move Up"));
        up->setObjectName(QStringLiteral("moveUpAction"));
        // Disabled on the first row, which also keeps index - 1 from going below 0.
        up->setEnabled(m_index != 0);
        connect(up, &QAction::triggered, this, [model, index] {
            if (model)
                model->moveAccounts({index}, index - 1);
        });
        QAction *down = m_menu->addAction(Tr::tr("Move Down"));
        down->setObjectName(QStringLiteral("moveDownAction"));
        down->setEnabled(m_index != m_count - 1);
        // The target is a gap in the list as it stands before the move, hence + 2 rather than + 1.
        // With three accounts, moving the one at 1 down targets 3, behind the last; 2 would be the
        // gap right after itself. The last row's entry is disabled, so the target never exceeds
        // the count.
        connect(down, &QAction::triggered, this, [model, index] {
            if (model)
                model->moveAccounts({index}, index + 2);
        });
    }
    m_menu->addSeparator();
    QAction *signOut = m_menu->addAction(PaneText::escapeMnemonic(Tr::tr("Sign Out\u2026")));
    signOut->setObjectName(QStringLiteral("signOutAction"));
    Destructive::mark(signOut);
    QPointer<AccountRow> self(this);
    // The row signs nobody out itself; it calls the function it was given, which in the Accounts
    // pane asks for confirmation first.
    connect(signOut, &QAction::triggered, this, [self] {
        if (self && self->m_signOut)
            self->m_signOut();
    });
}

void AccountRow::loadNickname()
{
    const QSignalBlocker blocker(m_nickname);
    m_nickname->setText(m_account.nickname.value_or(QString()));
}

// Spaces and tabs around the name are dropped, and a blank field means no nickname, so clearing
// the text removes the stored one. Return, the dice button and hiding the row all end here, so the
// same text can arrive twice: "Work" is handed over on Return, and if the row hides before the
// store answers, m_account is still old but m_lastSaved stops the repeat.
void AccountRow::save()
{
    if (!m_model)
        return;
    const QString trimmed = UsageEngine::ProviderText::trimSpacesAndTabs(m_nickname->text());
    const std::optional<QString> nickname = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    if (nickname == m_account.nickname)
        return;
    // The outer optional tells whether anything was handed over, the inner one whether that was a
    // name or a removal.
    if (m_lastSaved && *m_lastSaved == nickname)
        return; // already handed over; the store has not answered yet
    // Recorded before the call, because the update may come back through render() at once and
    // clear it; setting it afterwards would leave an outdated value behind.
    m_lastSaved = nickname;
    m_model->updateAccount(m_account.id, [nickname](UsageEngine::Account &account) { account.nickname = nickname; });
}

// Replaces whatever was typed and stores it at once, through the same checks as a typed name.
void AccountRow::suggest()
{
    if (!m_model)
        return;
    m_nickname->setText(m_model->suggestName(m_account.id));
    save();
}

void AccountRow::commitPendingEdits()
{
    save();
}

// Spontaneous events come from the window system, for example when a minimised window is restored,
// and must not discard typed text. Otherwise the field starts again from the stored nickname.
void AccountRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        loadNickname();
}

// The counterpart of showEvent(): a row that leaves the view commits its text, while minimising
// the window does not.
void AccountRow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        commitPendingEdits();
}

} // namespace AppUI
