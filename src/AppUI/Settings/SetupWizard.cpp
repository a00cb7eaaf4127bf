/*
 * Runs a four-step guide in one fixed-size widget: a step area whose page is rebuilt when a step
 * is entered, and a bottom bar that stays throughout. The make methods build a page and record its
 * changeable parts in m_parts; the update methods then fill those parts from the model, both at
 * build time and after later changes. Clicks go to the model or its callbacks, and the result
 * comes back through the model's and store's signals, which scheduleUpdate gathers into one
 * updateStep. A page must therefore have its parts recorded before its update method runs, and
 * render must put a fresh m_parts in place before makeStep.
 */
#include "AppUI/Settings/SetupWizard.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Settings/StepDot.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/KeyedRows.h"
#include "AppUI/Widgets/AppIcon.h"
#include "AppUI/Widgets/ElidedLabel.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/SymbolName.h"
#include "AppUI/Widgets/Symbols.h"
#include "AppUI/Widgets/VisualTabOrder.h"
#include "Net/KWalletSession.h"
#include "UsageCore/UsageFormat.h"
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace AppUI {

using namespace SymbolLiterals;

using UsageCore::ProviderID;

namespace {

// The symbol is drawn once, with the colour and screen scale that hold at the time of the call.
// The label is 10 wider than the symbol's size (16 gives 26), so symbols of equal size take equal
// width and the texts beside them line up.
QLabel *symbolLabel(const QString &symbol, int points, Palette::Color color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("symbol", symbol);
    label->setFixedWidth(points + 10);
    label->setAlignment(Qt::AlignCenter);
    // Draws at twice the size or more, even on a screen with scale 1; a scale of 3 stays 3.
    const qreal ratio = std::max<qreal>(2.0, label->devicePixelRatioF());
    label->setPixmap(QPixmap::fromImage(Symbols::image(symbol, points, Palette::resolve(color, *label), ratio)));
    return label;
}

// Plain text is the default so that names from accounts show as typed and are not read as markup;
// a caller that wants bold words has to ask for Markdown.
QLabel *textLabel(const QString &text, QWidget *parent, bool secondary = false,
                  Qt::TextFormat format = Qt::PlainText)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(format);
    label->setText(text);
    label->setWordWrap(true);
    if (secondary)
        PaneText::setColor(label, Palette::Color::secondary);
    return label;
}

// Scales the label's own font, so titles follow the desktop's font size: a 10-point base gives 15
// points at 1.5 and 20 on the welcome page. The font must be sized in points, since pointSizeF()
// is -1 for one sized in pixels.
QLabel *titleLabel(const QString &text, QWidget *parent, double scale = 1.5)
{
    auto *label = textLabel(text, parent);
    label->setObjectName(QStringLiteral("setupStepTitle"));
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// One symbol with its text. The text label carries a fixed object name because makeFinish looks it
// up afterwards to change the wording of the row.
QWidget *point(const QString &symbol, const QString &text, QWidget *parent, Qt::TextFormat format = Qt::PlainText)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("setupPoint"));
    row->setProperty("symbol", symbol);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(symbolLabel(symbol, 16, Palette::Color::accent, row), 0, Qt::AlignTop);
    auto *label = textLabel(text, row, false, format);
    label->setObjectName(QStringLiteral("setupPointText"));
    layout->addWidget(label, 1);
    return row;
}

// Takes a widget out of its parent at once (so it is no longer found among
// the children) and deletes it once the event in progress is over.
void discard(QWidget *widget)
{
    // Null is accepted and ignored. Once the parent is gone no other widget will delete this one,
    // so the deleteLater() below is what frees it. A QPointer to it stays set until that deletion
    // runs and then clears itself.
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Gives the focus to a widget just added to a shown parent, which Qt would
// show only later: a widget not shown yet does not take it.
void takeFocus(QWidget *widget)
{
    widget->show();
    widget->setFocus(Qt::OtherFocusReason);
}

// findChildren returns a list of its own, so taking children out while looping does not disturb
// the walk. Grandchildren go along with their parents. The parent's layout is no widget and stays,
// ready for the next set of children.
void discardChildren(QWidget *parent)
{
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        discard(child);
}

} // namespace

// Defined here because the header only forward-declares KeyedRows, and destroying the members that
// hold it needs the full type.
SetupWizard::StepParts::StepParts() = default;
SetupWizard::StepParts::~StepParts() = default;

// The order here is the order of the dots, and the length is the total read out in "Step 1 of 4".
QList<SetupStep> SetupSteps::allCases()
{
    return {SetupStep::welcome, SetupStep::signIn, SetupStep::menuBar, SetupStep::finish};
}

std::optional<SetupStep> SetupSteps::fromRawValue(int raw)
{
    // The upper bound is the value of the last step and has to grow with the enum. moveBy relies
    // on getting none beyond either end.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return SetupStep(raw);
}

// Works on a sorted copy, so the caller's list keeps its order.
QString SetupWizard::thresholdsText(const QList<double> &thresholds)
{
    QList<double> sorted = thresholds;
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    for (double value : sorted)
        texts.append(UsageCore::UsageFormat::percent(value));
    if (texts.isEmpty())
        return {};
    if (texts.size() == 1)
        return texts.first();
    // The last text is taken off before the join, so two thresholds give no comma and three give
    // one. Passing both parts to a single arg() fills the markers in one pass, so percent signs in
    // the texts are not mistaken for markers.
    const QString last = texts.takeLast();
    return Tr::tr("%1 and %2").arg(texts.join(QStringLiteral(", ")), last);
}

// The model is not owned; it is used right here, so it must not be null, and it must outlive the
// wizard. An empty onFinish is allowed. The order matters: layouts, dots and buttons first, then
// the connections, and render() last, because it uses all of those widgets.
SetupWizard::SetupWizard(SettingsModel *model, SetupStep start, std::function<void()> onFinish, QWidget *parent)
    : QWidget(parent), m_model(model), m_step(start), m_onFinish(std::move(onFinish))
{
    setObjectName(QStringLiteral("setupWizard"));
    setFixedSize(wizardWidth, wizardHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *stepArea = new QWidget(this);
    m_stepLayout = new QVBoxLayout(stepArea);
    // Room above the divider, so the last line of a step never touches it.
    m_stepLayout->setContentsMargins(32, 28, 32, 12);
    // The stretch gives the step area all the height that the divider and the bar leave, so the
    // bar keeps its place from step to step.
    layout->addWidget(stepArea, 1);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(20, 14, 20, 14);
    m_dots = new QWidget(bar);
    m_dots->setObjectName(QStringLiteral("setupStepDots"));
    auto *dotsLayout = new QHBoxLayout(m_dots);
    dotsLayout->setContentsMargins(0, 0, 0, 0);
    dotsLayout->setSpacing(6);
    for (SetupStep step : SetupSteps::allCases()) {
        auto *dot = new StepDot(m_dots);
        // renderBottomBar finds each dot by this name, built from the step's number, and uses the
        // result without a null check; the two must change together.
        dot->setObjectName(QStringLiteral("setupStepDot%1").arg(int(step)));
        dot->setFixedSize(7, 7);
        dotsLayout->addWidget(dot);
    }
    barLayout->addWidget(m_dots);
    barLayout->addStretch(1);
    m_back = new QPushButton(Tr::tr("Back"), bar);
    m_back->setObjectName(QStringLiteral("setupBackButton"));
    m_back->setAutoDefault(false);
    barLayout->addWidget(m_back);
    m_primary = new QPushButton(bar);
    m_primary->setObjectName(QStringLiteral("setupPrimaryButton"));
    barLayout->addWidget(m_primary);
    layout->addWidget(bar);

    // Return presses the main button wherever the focus is, as a dialog's
    // default button would. This window is no dialog: a default button
    // alone hears Return only while it has the focus, and outside a dialog
    // it even stops being the default once the focus leaves it.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        // There are two shortcuts because Key_Return is the main key and Key_Enter the one on the
        // keypad. Going through click() gives Return the same path as the mouse. On a step where
        // m_returnPresses is false, the key does nothing.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_returnPresses && m_primary->isEnabled() && m_primary->isVisible())
                m_primary->click();
        });
    }

    connect(m_back, &QPushButton::clicked, this, [this] { moveBy(-1); });
    // One connection serves every step: the handler looks at m_step at the time of the click, so
    // render() has nothing to reconnect.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        switch (m_step) {
        case SetupStep::welcome:
        case SetupStep::menuBar:
            moveBy(1);
            break;
        case SetupStep::signIn:
            // Accounts are counted at the click, not when the button got its title. Without any,
            // moveBy(1) would end at the same place, because it passes over the menu-bar step.
            if (hasAccounts())
                moveBy(1);
            else
                setStep(SetupStep::finish);
            break;
        case SetupStep::finish:
            // The guide stays on its last step after this; closing the window is up to the
            // callback.
            if (m_onFinish)
                m_onFinish();
            break;
        }
    });

    // The braces form a list with a single element type, so every signal named here must be a
    // SettingsModel signal with the same parameters; one with other arguments needs its own
    // connect.
    for (auto signal : {&SettingsModel::settingsChanged, &SettingsModel::layoutChanged,
                        &SettingsModel::isSigningInChanged, &SettingsModel::signingInProviderChanged,
                        &SettingsModel::isWaitingForKeyringChanged,
                        &SettingsModel::launchAtLoginChanged, &SettingsModel::launchAtLoginNeedsApprovalChanged})
        connect(m_model, signal, this, &SetupWizard::scheduleUpdate);
    // Accounts decide more than the sign-in rows: the main button's title, the sections of the
    // menu-bar step and the wording of the last step depend on them too.
    connect(m_model->store(), &UsageEngine::UsageStore::accountsChanged, this, &SetupWizard::scheduleUpdate);
    connect(m_model->store(), &UsageEngine::UsageStore::snapshotsChanged, this, &SetupWizard::scheduleUpdate);

    // The first page is built here, so the wizard is complete before it is shown, whichever step
    // it starts on.
    render();
}

SetupWizard::~SetupWizard() = default;

// Asked anew at each use and not kept, so an account that arrives in mid-step counts at the next
// click or update.
bool SetupWizard::hasAccounts() const
{
    return !m_model->store()->accounts().isEmpty();
}

// Moves by one step, 1 or -1, and leaves out the menu-bar step while there is no account to choose
// limits for. From sign-in (1) forward, the target 2 becomes 3; from finish (3) back, 2 becomes 1.
// This is checked on moving only: losing the last account while the menu-bar step shows does not
// leave it.
void SetupWizard::moveBy(int steps)
{
    int target = int(m_step) + steps;
    if (target == int(SetupStep::menuBar)) {
        if (hasAccounts()) {
            setStep(SetupStep::menuBar);
            return;
        }
        target += steps;
    }
    // A target beyond the ends, such as -1 from the welcome step, yields no step, and the guide
    // stays where it is.
    if (const auto step = SetupSteps::fromRawValue(target))
        setStep(*step);
}

// Asking for the step already shown keeps its page, with focus and scroll position. m_step is set
// before render(), which reads it to choose the page and the button title.
void SetupWizard::setStep(SetupStep step)
{
    if (m_step == step)
        return;
    m_step = step;
    render();
    // A hidden window skips this, since showEvent asks for the same refresh once the window
    // appears.
    if (m_step == SetupStep::finish && isVisible())
        m_model->refreshLaunchAtLogin();
}

// Covers the ways to reach the last step without setStep seeing a visible window: a guide started
// on it, and a window that was hidden there and is shown again. The login setting may have changed
// in the meantime.
void SetupWizard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_step == SetupStep::finish)
        m_model->refreshLaunchAtLogin();
}

// Qt's own order follows the creation of the widgets, and updates keep creating buttons and rows
// after the bottom bar. So the order is worked out again at each Tab press, before Qt uses it.
bool SetupWizard::focusNextPrevChild(bool next)
{
    VisualTabOrder::apply(this);
    return QWidget::focusNextPrevChild(next);
}

void SetupWizard::scheduleUpdate()
{
    // Changes often come in bursts, and a control may be the one whose
    // click caused them: update once, after the current event.
    if (m_updatePending)
        return;
    // Signals that arrive while this is set can be dropped without loss, because updateStep reads
    // the model's state when it runs and not what a signal carried.
    m_updatePending = true;
    // The flag is cleared before the update, so a change made during it can schedule another. The
    // step may have changed since the signal; updateStep then serves the one now shown. With this
    // as context, the call is dropped if the wizard is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_updatePending = false;
        updateStep();
    });
}

// For entering a step, or for the first one. Model changes go through updateStep instead, since
// rebuilding would lose focus and scroll position.
void SetupWizard::render()
{
    if (m_stepWidget) {
        m_stepLayout->removeWidget(m_stepWidget);
        discard(m_stepWidget);
    }
    // Replaced before makeStep, because the makers write their pointers into it. Pointers of the
    // step just left go with the old object, so no update can reach its widgets.
    m_parts = std::make_unique<StepParts>();
    m_stepWidget = makeStep();
    // The page is made without a parent; adding it to the layout gives it one and hands over
    // ownership.
    m_stepLayout->addWidget(m_stepWidget);
    renderBottomBar();
}

// The welcome page shows nothing from the model. The bar is brought up to date on every step, as a
// new account turns "Skip for Now" into "Continue" while the sign-in page is open.
void SetupWizard::updateStep()
{
    switch (m_step) {
    case SetupStep::welcome:
        break;
    case SetupStep::signIn:
        updateSignIn();
        break;
    case SetupStep::menuBar:
        updateMenuBar();
        break;
    case SetupStep::finish:
        updateFinish();
        break;
    }
    renderBottomBar();
}

// Depends on nothing but m_step, hasAccounts() and the palette, so it can be repeated at any time
// after the constructor has made the bar.
void SetupWizard::renderBottomBar()
{
    const auto steps = SetupSteps::allCases();
    for (SetupStep step : steps) {
        auto *dot = m_dots->findChild<StepDot *>(QStringLiteral("setupStepDot%1").arg(int(step)));
        const bool current = step == m_step;
        dot->setProperty("current", current);
        const QColor color = current ? palette().color(QPalette::Highlight) : [this] {
            QColor c = palette().color(QPalette::PlaceholderText);
            c.setAlphaF(0.3);
            return c;
        }();
        dot->setColor(color);
    }
    // The dots have no text, so this is what a screen reader gets; sign-in reads "Step 2 of 4".
    // The menu-bar step is counted even when it is passed over, so the reading then goes from 2 to
    // 4.
    m_dots->setAccessibleName(Tr::tr("Step %1 of %2").arg(int(m_step) + 1).arg(int(steps.size())));

    m_back->setVisible(m_step != SetupStep::welcome);
    QString title;
    bool returnKey = true;
    switch (m_step) {
    case SetupStep::welcome:
        title = Tr::tr("Get Started");
        break;
    case SetupStep::signIn:
        if (hasAccounts()) {
            title = Tr::tr("Continue");
        } else {
            title = Tr::tr("Skip for Now");
            // Return must not leave the sign-in step while there is no account; skipping takes a
            // deliberate press of the button.
            returnKey = false;
        }
        break;
    case SetupStep::menuBar:
        title = Tr::tr("Continue");
        break;
    case SetupStep::finish:
        title = Tr::tr("Done");
        break;
    }
    m_primary->setText(title);
    // The shortcuts obey this flag, while the button's own two properties govern its look and its
    // handling of keys. Both properties are switched, since an auto-default button could become
    // the default again on getting the focus.
    m_returnPresses = returnKey;
    m_primary->setDefault(returnKey);
    m_primary->setAutoDefault(returnKey);
}

// The caller takes over the page, which has no parent yet. The switch has no default label, so a
// compiler can warn about a step that was added to the enum and left out here.
QWidget *SetupWizard::makeStep()
{
    switch (m_step) {
    case SetupStep::welcome:
        return makeWelcome();
    case SetupStep::signIn:
        return makeSignIn();
    case SetupStep::menuBar:
        return makeMenuBar();
    case SetupStep::finish:
        break;
    }
    return makeFinish();
}

// Fixed content: it records nothing in m_parts, and no update method exists for it.
QWidget *SetupWizard::makeWelcome()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("welcomeStep"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    auto *icon = new QLabel(page);
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setFixedSize(96, 96);
    icon->setPixmap(AppIcon::pixmap(96));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = titleLabel(Tr::tr("Welcome to Tallybird"), page, 2.0);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *subtitle = textLabel(Tr::tr("Your Claude and ChatGPT plan limits, always in the menu bar."), page, true);
    subtitle->setAlignment(Qt::AlignHCenter);
    layout->addWidget(subtitle);
    auto *points = new QVBoxLayout;
    points->setSpacing(12);
    points->setContentsMargins(0, 8, 0, 0);
    points->addWidget(point("gauge.with.dots.needle.33percent"_symbol,
                            Tr::tr("See your 5-hour, weekly and per-model limits update on their own."), page));
    points->addWidget(point("lock.shield"_symbol,
                            Tr::tr("Sign in through your browser. Sign-ins stay in your computer's keyring."), page));
    points->addWidget(point("terminal"_symbol,
                            Tr::tr("Claude Code's and Codex's own logins are never read or changed."), page));
    layout->addLayout(points);
    layout->addStretch(1);
    return page;
}

// Builds the frame of the page and leaves what changes to updateSignIn, so the first filling and
// later updates share one path.
QWidget *SetupWizard::makeSignIn()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("signInStep"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(titleLabel(Tr::tr("Sign in"), page));
    layout->addWidget(textLabel(Tr::tr("Sign in to the plans you want to track. Your browser opens, you approve, and you "
                                   "come back here. You can add more accounts later in Settings."),
                                page, true));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(10);
    rows->setContentsMargins(0, 6, 0, 0);
    // The row has no parent at this point, nor has the layout it joins. The page becomes its
    // parent when that layout is added below.
    rows->addWidget(makeProviderRow(ProviderID::claude, QStringLiteral("Claude")));
    rows->addWidget(makeProviderRow(ProviderID::codex, QStringLiteral("ChatGPT")));
    layout->addLayout(rows);
    layout->addStretch(1);
    // Has to be set before the call that follows: without it updateSignIn stops short of the
    // browser note.
    m_parts->signInLayout = layout;
    updateSignIn();
    return page;
}

void SetupWizard::updateSignIn()
{
    for (const auto &[provider, row] : std::as_const(m_parts->providerRows)) {
        if (row)
            updateProviderRow(row, provider);
    }
    QVBoxLayout *layout = m_parts->signInLayout;
    if (!layout)
        return;
    // The note exists while a sign-in runs, for whichever provider, and is made once per sign-in;
    // later passes change its text alone.
    if (m_model->isSigningIn() && !m_parts->browserNote) {
        auto *note = textLabel(QString(), layout->parentWidget(), true);
        note->setObjectName(QStringLiteral("browserNote"));
        // Before the closing stretch.
        layout->insertWidget(layout->count() - 1, note);
        m_parts->browserNote = note;
    } else if (!m_model->isSigningIn() && m_parts->browserNote) {
        layout->removeWidget(m_parts->browserNote);
        discard(m_parts->browserNote);
    }
    // Past the browser the keyring may be asking for its password, or to
    // create a wallet, in a window of its own; it says which keyring.
    if (m_parts->browserNote) {
        // Chosen anew on every pass, because one sign-in can move from waiting for the browser to
        // waiting for the keyring while the same label stays up.
        QString note;
        if (!m_model->isWaitingForKeyring())
            note = Tr::tr("Finish signing in in your browser. If it didn't open, cancel and try again.");
        else if (Net::isKWalletSession())
            note = Tr::tr("Waiting for the keyring to save the sign-in. KDE Wallet may be asking in a window of its "
                          "own for its password or to create a wallet. The sign-in goes on as soon as you answer "
                          "there.");
        else
            note = Tr::tr("Waiting for the keyring to save the sign-in. It may be asking in a window of its own to "
                          "be unlocked or to create a keyring. The sign-in goes on as soon as you answer there.");
        m_parts->browserNote->setText(note);
    }
}

// Makes the lasting frame of a row: symbol, name and two empty containers. updateProviderRow finds
// those containers by object name and fills them; their missing "names" and "signingIn" properties
// tell it that nothing has been filled yet.
QWidget *SetupWizard::makeProviderRow(ProviderID provider, const QString &name)
{
    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("providerRow_%1").arg(provider.rawValue()));
    row->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(symbolLabel(PaneSymbols::provider(provider), 22, Palette::Color::primary, row));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameLabel = textLabel(name, row);
    QFont bold = nameLabel->font();
    bold.setBold(true);
    nameLabel->setFont(bold);
    texts->addWidget(nameLabel);
    // Its accounts, or what signing in gives.
    auto *accounts = new QWidget(row);
    accounts->setObjectName(QStringLiteral("providerAccounts"));
    auto *accountsLayout = new QVBoxLayout(accounts);
    accountsLayout->setContentsMargins(0, 0, 0, 0);
    accountsLayout->setSpacing(2);
    texts->addWidget(accounts);
    layout->addLayout(texts, 1);

    // "Sign In…", or the progress and "Cancel" while this provider's
    // sign-in runs.
    auto *actions = new QWidget(row);
    actions->setObjectName(QStringLiteral("providerActions"));
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(12);
    layout->addWidget(actions);

    // From here on updateSignIn reaches the row; the page owns it, and the QPointer turns null
    // when the page is deleted.
    m_parts->providerRows.append({provider, QPointer<QWidget>(row)});
    return row;
}

// Each container remembers in a property what it shows and is rebuilt only when that differs. A
// model change that does not concern this row thus leaves its widgets, and the focus on them,
// alone.
void SetupWizard::updateProviderRow(QWidget *row, ProviderID provider)
{
    QList<UsageEngine::Account> accounts;
    QStringList names;
    for (const auto &account : m_model->store()->accounts()) {
        if (account.provider == provider) {
            accounts.append(account);
            // The id tells apart two accounts with the same name, and the name catches a rename
            // under the same id; a change in either rebuilds the lines.
            names.append(account.id.rawValue + u'\n' + account.displayName());
        }
    }

    auto *box = row->findChild<QWidget *>(QStringLiteral("providerAccounts"));
    const QVariant shownNames = box->property("names");
    // An unset property also converts to an empty list, which equals the names of a provider
    // without accounts. Without the isValid() test the line naming the plan would not appear on
    // the first pass.
    if (!shownNames.isValid() || shownNames.toStringList() != names) {
        box->setProperty("names", names);
        discardChildren(box);
        // The cast rests on makeProviderRow giving this container a QVBoxLayout.
        auto *lines = static_cast<QVBoxLayout *>(box->layout());
        if (accounts.isEmpty()) {
            lines->addWidget(textLabel(provider == ProviderID::claude ? Tr::tr("Your Claude plan")
                                                                      : Tr::tr("Your ChatGPT plan (Codex limits)"),
                                       box, true));
        } else {
            for (const auto &account : accounts) {
                auto *line = new QWidget(box);
                line->setObjectName(QStringLiteral("accountLine"));
                auto *lineLayout = new QHBoxLayout(line);
                lineLayout->setContentsMargins(0, 0, 0, 0);
                lineLayout->setSpacing(4);
                lineLayout->addWidget(symbolLabel("checkmark.circle.fill"_symbol, 12, Palette::Color::green, line));
                // One line; a long address is elided in the middle, not cut off.
                auto *accountName = new ElidedLabel(Qt::ElideMiddle, line);
                accountName->setText(account.displayName());
                accountName->setObjectName(QStringLiteral("accountName"));
                PaneText::setColor(accountName, Palette::Color::green);
                lineLayout->addWidget(accountName, 1);
                lines->addWidget(line);
            }
        }
    }

    auto *actions = row->findChild<QWidget *>(QStringLiteral("providerActions"));
    // True in one row at most while a sign-in runs. The other row keeps its button, which is
    // disabled further down.
    const bool signingInHere = m_model->signingInProvider() == provider;
    const QVariant shownSigningIn = actions->property("signingIn");
    // An unset property reads as false, the same as "not signing in", so isValid() is what gets
    // the first button made.
    if (!shownSigningIn.isValid() || shownSigningIn.toBool() != signingInHere) {
        actions->setProperty("signingIn", signingInHere);
        // The button that goes often has the focus (its press started the
        // sign-in): the one taking its place gets it, so Tab goes on from
        // this row, not from wherever the focus fell meanwhile ("Back").
        const QWidget *focused = actions->window()->focusWidget();
        // Must be read before the old buttons are discarded, as hiding them moves the focus. The
        // window is asked for its focus widget, not the application, so the answer also holds
        // while the browser is in front.
        const bool hadFocus = focused && actions->isAncestorOf(focused);
        discardChildren(actions);
        auto *layout = static_cast<QHBoxLayout *>(actions->layout());
        if (signingInHere) {
            auto *progress = new QProgressBar(actions);
            progress->setObjectName(QStringLiteral("signInProgress"));
            // An empty range makes the bar show activity without an amount, since there is no
            // measure of how far a sign-in has come.
            progress->setRange(0, 0);
            progress->setMaximumWidth(60);
            layout->addWidget(progress);
            auto *cancel = new QPushButton(Tr::tr("Cancel"), actions);
            cancel->setObjectName(QStringLiteral("cancelSignInButton"));
            cancel->setAutoDefault(false);
            // The callback is looked up at the click, so it may be set after the page is built.
            // The row is not changed here; it follows when the model reports that the sign-in has
            // ended.
            connect(cancel, &QPushButton::clicked, this, [this] {
                if (m_model->onCancelSignIn)
                    m_model->onCancelSignIn();
            });
            layout->addWidget(cancel);
            if (hadFocus)
                takeFocus(cancel);
        } else {
            auto *button = new QPushButton(actions);
            button->setObjectName(QStringLiteral("signInButton"));
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, provider] {
                if (m_model->onSignIn)
                    m_model->onSignIn(provider);
            });
            layout->addWidget(button);
            if (hadFocus)
                takeFocus(button);
        }
    }
    // Kept outside the block above because both values can change while the button stays: a second
    // account changes the text, and a sign-in with the other provider disables it. In the row that
    // is signing in, the discarded button has already left its parent, so nothing is found.
    if (auto *button = actions->findChild<QPushButton *>(QStringLiteral("signInButton"))) {
        button->setText(accounts.isEmpty() ? Tr::tr("Sign In…") : Tr::tr("Add Another…"));
        button->setEnabled(!m_model->isSigningIn());
    }
}

// Only the outer frame is built here; the sections come from updateMenuBar, inside a scroll area
// so that many accounts fit the fixed window.
QWidget *SetupWizard::makeMenuBar()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("menuBarStep"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(titleLabel(Tr::tr("Choose what shows"), page));
    layout->addWidget(textLabel(
        Tr::tr("Tick any limits you want in the menu bar. Everything is always in the popover when you click it."), page,
        true));

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("menuBarScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area is no stop for Tab, which goes straight to the check boxes inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("menuBarForm"));
    auto *formLayout = new QVBoxLayout(form);
    formLayout->addStretch(1);
    m_parts->sections = std::make_unique<KeyedRows<UsageCore::AccountID, QGroupBox>>(formLayout);
    scroll->setWidget(form);
    layout->addWidget(scroll, 1);
    layout->addWidget(textLabel(Tr::tr("Styles, colors and separate items: Settings → Menu Bar."), page, true));
    updateMenuBar();
    return page;
}

// Two levels of keyed rows: sections by account, and within each section check boxes by metric.
// The ids follow the store's order, and the two callbacks make or refresh a section for an id.
void SetupWizard::updateMenuBar()
{
    if (!m_parts->sections)
        return;
    QList<UsageCore::AccountID> ids;
    for (const auto &account : m_model->store()->accounts())
        ids.append(account.id);
    m_parts->sections->sync(
        ids, [this](const UsageCore::AccountID &id) { return makeAccountSection(id); },
        [this](QGroupBox *section, const UsageCore::AccountID &id) { updateAccountSection(section, id); });
    // Drops the check-box rows of accounts that are gone, to match the sections. erase() returns
    // the next position, so the loop advances by itself only when an entry is kept.
    for (auto it = m_parts->toggles.begin(); it != m_parts->toggles.end();) {
        if (!ids.contains(it.key()))
            it = m_parts->toggles.erase(it);
        else
            ++it;
    }
}

QGroupBox *SetupWizard::makeAccountSection(const UsageCore::AccountID &account)
{
    auto *section = new QGroupBox;
    section->setObjectName(QStringLiteral("accountSection"));
    section->setProperty("account", account.rawValue);
    auto *sectionLayout = new QVBoxLayout(section);
    // Inserted before the update below, which looks the rows up by account and would return
    // without filling anything if they were missing.
    m_parts->toggles.insert(account, std::make_shared<KeyedRows<QString, QCheckBox>>(sectionLayout));
    updateAccountSection(section, account);
    return section;
}

// Leaves the section as it is when the store no longer knows the account or its rows are absent.
// The shared pointer taken here keeps the rows alive until this call ends.
void SetupWizard::updateAccountSection(QGroupBox *section, const UsageCore::AccountID &id)
{
    const auto account = m_model->store()->account(id);
    const std::shared_ptr<KeyedRows<QString, QCheckBox>> toggles = m_parts->toggles.value(id);
    if (!account || !toggles)
        return;
    section->setProperty("symbol", PaneSymbols::provider(account->provider));
    QString header = Tr::tr("%1 · %2").arg(account->provider.displayName(), account->displayName());
    // A group box's title neither wraps nor elides by itself: a long
    // name is cut in the middle so the form keeps to the window's width.
    constexpr int titleWidth = wizardWidth - 2 * 32 - 80;
    // The width is 560 less the two side margins of 32 and a further 80, which is 416. The 32
    // repeats the margin set on m_stepLayout in the constructor, so the two must be changed
    // together.
    const QString shown = section->fontMetrics().elidedText(header, Qt::ElideMiddle, titleWidth);
    // The full name is offered when the title was cut. It is escaped because a tooltip that looks
    // like markup would be shown as rich text.
    section->setToolTip(shown != header ? header.toHtmlEscaped() : QString());
    header = shown;
    // A single ampersand would be taken as a shortcut mark and vanish from the title. Doubling
    // comes after the cut, so the extra characters neither count towards the width nor get split.
    section->setTitle(header.replace(u'&', QStringLiteral("&&")));

    QList<QString> metrics;
    for (const UsageCore::MetricID &metric : m_model->metrics(*account))
        metrics.append(metric.rawValue);
    // Shared by the making and the updating of a check box, so both show the same title and state.
    // It takes the id by value and reads the layout afresh on each call.
    const auto fill = [this, id](QCheckBox *toggle, const QString &metric) {
        const UsageCore::MetricRef ref{id, UsageCore::MetricID(metric)};
        QString title = m_model->descriptor(ref).title;
        toggle->setText(title.replace(u'&', QStringLiteral("&&")));
        // Only clicks edit the layout, so this never feeds back.
        toggle->setChecked(m_model->layout().contains(ref));
    };
    // The maker borrows fill by reference, so it must run within this call and not be kept. The
    // click handler runs much later and therefore holds its own copy of ref.
    toggles->sync(
        metrics,
        [this, section, id, &fill](const QString &metric) {
            const UsageCore::MetricRef ref{id, UsageCore::MetricID(metric)};
            auto *toggle = new QCheckBox(section);
            toggle->setObjectName(QStringLiteral("metricToggle"));
            toggle->setProperty("account", id.rawValue);
            toggle->setProperty("metric", metric);
            // The new state comes from toggling the entry in the layout, not from the box. The
            // model's signal then leads back to fill, which sets the box to what the layout really
            // holds.
            connect(toggle, &QCheckBox::clicked, this, [this, ref] {
                m_model->updateLayout([&ref](MenuBarUI::MenuBarLayout &layout) { layout = layout.toggling(ref); });
            });
            fill(toggle, metric);
            return toggle;
        },
        fill);
}

// Title, launch box and thresholds start without their values, and updateFinish supplies them.
// Each of these parts has to be recorded before that call.
QWidget *SetupWizard::makeFinish()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("finishStep"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_parts->finishTitle = titleLabel(QString(), page);
    layout->addWidget(m_parts->finishTitle);
    auto *launch = new WrappingCheckBox(Tr::tr("Open Tallybird when you log in"), page);
    launch->setObjectName(QStringLiteral("launchAtLoginToggle"));
    // Connected to clicked, which setChecked() does not emit, so showing the model's value does
    // not write it back.
    connect(launch, &QCheckBox::clicked, this, [this](bool checked) { m_model->setLaunchAtLogin(checked); });
    layout->addWidget(launch);
    m_parts->launchToggle = launch;
    // A login item never waits for approval here, so there is no hint to show.

    auto *points = new QVBoxLayout;
    points->setSpacing(12);
    points->setContentsMargins(0, 4, 0, 0);
    points->addWidget(point("cursorarrow.click"_symbol,
                            Tr::tr("**Click** the menu bar item for every limit, its reset time and your pace."), page,
                            Qt::MarkdownText));
    points->addWidget(point("cursorarrow.click.2"_symbol,
                            Tr::tr("**Right-click** it for the menu: refresh, layout, accounts and Settings."), page,
                            Qt::MarkdownText));
    auto *bell = point("bell.badge"_symbol, QString(), page);
    bell->setObjectName(QStringLiteral("thresholdsPoint"));
    // Looked up by the name that point() gives its text label; renaming it there would leave this
    // pointer null, and updateFinish uses it unchecked.
    m_parts->thresholdsText = bell->findChild<QLabel *>(QStringLiteral("setupPointText"));
    points->addWidget(bell);
    layout->addLayout(points);
    m_parts->finishPoints = points;
    layout->addStretch(1);
    // Comes after the points layout has joined the page: updateFinish may add one more point and
    // takes its parent from that layout, which has none until then.
    updateFinish();
    return page;
}

// The title stands for the whole page: it is the one pointer tested here, and the others are used
// on the strength of it.
void SetupWizard::updateFinish()
{
    if (!m_parts->finishTitle)
        return;
    m_parts->finishTitle->setText(hasAccounts() ? Tr::tr("You're all set") : Tr::tr("Almost done"));
    // Only clicks switch launching at login, so this never feeds back.
    m_parts->launchToggle->setChecked(m_model->launchAtLogin());
    // Built again at each update, so thresholds edited in Settings while this page is open show at
    // once, in ascending order.
    m_parts->thresholdsText->setText(
        Tr::tr("You'll get a notification when a limit passes %1. Change that in Settings → Notifications.")
            .arg(thresholdsText(m_model->settings().alerts.thresholds)));
    // The hint is there while no account exists. It is added last, below the thresholds, and goes
    // as soon as an account arrives; the test on signInPoint keeps repeated updates from adding it
    // twice.
    if (!hasAccounts() && !m_parts->signInPoint) {
        m_parts->signInPoint = point("person.crop.circle.badge.plus"_symbol,
                                     Tr::tr("Sign in any time from the right-click menu."),
                                     m_parts->finishPoints->parentWidget());
        m_parts->finishPoints->addWidget(m_parts->signInPoint);
    } else if (hasAccounts() && m_parts->signInPoint) {
        m_parts->finishPoints->removeWidget(m_parts->signInPoint);
        discard(m_parts->signInPoint);
    }
}

} // namespace AppUI
