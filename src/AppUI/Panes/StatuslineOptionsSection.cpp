/*
 * Edits the model's status line options: four on-off settings, a picker for where the limits come
 * from, and a toggle for each limit on offer. User actions pass updateStatusline a function that
 * changes the options, and render copies the model's state back into the controls when the model
 * or its store reports a change. The optional refs decides the mode: without a value the line
 * follows the menu bar, and with one, even an empty list, it uses the chosen limits.
 */
#include "AppUI/Panes/StatuslineOptionsSection.h"

#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Panes/StatuslineLimitRow.h"
#include "ClaudeCodeIntegration/StatuslineOptions.h"
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// Inside the class, a plain tr would use the class's own translation context instead of AppUI.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

} // namespace

StatuslineOptionsSection::StatuslineOptionsSection(SettingsModel *model, QWidget *parent)
    : PaneSection(Tr::tr("Status line options"), parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("statuslineOptionsSection"));
    using Options = ClaudeCodeIntegration::StatuslineOptions;
    m_showsModel = addToggle(Tr::tr("Show the model name"), QStringLiteral("showsModelToggle"), &Options::showsModel);
    m_showsEffort = addToggle(Tr::tr("Show the effort level"), QStringLiteral("showsEffortToggle"), &Options::showsEffort);
    m_showsResetTime =
        addToggle(Tr::tr("Show time until reset"), QStringLiteral("showsResetTimeToggle"), &Options::showsResetTime);
    m_usesColor = addToggle(Tr::tr("Color by usage level"), QStringLiteral("usesColorToggle"), &Options::usesColor);

    auto *limitsLine = new QHBoxLayout;
    QLabel *label = PaneText::label(Tr::tr("Limits"), box());
    label->setObjectName(QStringLiteral("statuslineLimitsLabel"));
    m_limits = new QComboBox(box());
    m_limits->setObjectName(QStringLiteral("statuslineLimitsPicker"));
    // Each entry carries a tag as its data. Choices are handled by that tag, so they depend on
    // neither the position nor the translated text.
    m_limits->addItem(Tr::tr("Same as the menu bar"), sameAsMenuBarTag());
    m_limits->addItem(Tr::tr("Choose…"), chooseTag());
    label->setBuddy(m_limits);
    limitsLine->addWidget(label);
    limitsLine->addStretch(1);
    limitsLine->addWidget(m_limits);
    rows()->addLayout(limitsLine);

    // Counted once the four toggles and the picker's line are in the layout, so the limit rows
    // start below them. A fixed row added later would not be part of this offset.
    m_limitRowsOffset = rows()->count();
    m_limitRows = std::make_unique<KeyedRows<UsageCore::MetricRef, StatuslineLimitRow>>(rows(), m_limitRowsOffset);

    // activated is emitted for the user's choice, not for setCurrentIndex in render, and also when
    // the current entry is picked again.
    connect(m_limits, &QComboBox::activated, this,
            [this](int index) { chooseLimits(m_limits->itemData(index).toString()); });

    if (m_model) {
        connect(m_model, &SettingsModel::claudeCodeChanged, this, &StatuslineOptionsSection::render);
        connect(m_model, &SettingsModel::layoutChanged, this, &StatuslineOptionsSection::render);
        if (auto *store = m_model->store()) {
            // The limits on offer are worked out from the store's accounts, so changes there need
            // a render as well.
            connect(store, &UsageEngine::UsageStore::accountsChanged, this, &StatuslineOptionsSection::render);
            connect(store, &UsageEngine::UsageStore::snapshotsChanged, this, &StatuslineOptionsSection::render);
        }
    }
    render();
}

// The member pointer names the option the box controls, so one handler serves the four settings.
// The box shows the stored value once render has run.
QCheckBox *StatuslineOptionsSection::addToggle(const QString &title, const QString &name,
                                               bool ClaudeCodeIntegration::StatuslineOptions::*field)
{
    auto *toggle = new WrappingCheckBox(PaneText::escapeMnemonic(title), box());
    toggle->setObjectName(name);
    rows()->addWidget(toggle);
    connect(toggle, &QCheckBox::clicked, this, [this, field](bool on) {
        if (m_model)
            m_model->updateStatusline([field, on](ClaudeCodeIntegration::StatuslineOptions &options) {
                options.*field = on;
            });
    });
    return toggle;
}

void StatuslineOptionsSection::chooseLimits(const QString &tag)
{
    if (!m_model)
        return;
    const bool chosen = m_model->claudeCode().statusline.refs.has_value();
    if (tag == sameAsMenuBarTag()) {
        // This drops the chosen list; a later "Choose…" starts from the menu bar's limits, not
        // from the earlier selection.
        m_model->updateStatusline([](ClaudeCodeIntegration::StatuslineOptions &options) { options.refs.reset(); });
    } else if (tag == chooseTag()) {
        // Choosing "Choose…" again keeps the limits already chosen.
        if (chosen)
            return;
        // The new list starts as a copy of the menu bar's limits, so switching the mode changes
        // nothing on the line at first. Later layout changes do not reach the copy.
        const QList<UsageCore::MetricRef> refs = m_model->layout().allRefs();
        m_model->updateStatusline([refs](ClaudeCodeIntegration::StatuslineOptions &options) { options.refs = refs; });
    }
}

void StatuslineOptionsSection::toggleLimit(const UsageCore::MetricRef &ref, bool on)
{
    if (!m_model)
        return;
    const QList<UsageCore::MetricRef> fallback = m_model->layout().allRefs();
    m_model->updateStatusline([ref, on, fallback](ClaudeCodeIntegration::StatuslineOptions &options) {
        // With no value in refs and a fallback of A and B, turning B off stores a list of A alone,
        // which also switches to chosen limits.
        QList<UsageCore::MetricRef> refs = options.refs.value_or(fallback);
        if (on) {
            if (!refs.contains(ref))
                refs.append(ref);
        } else {
            // Removing the last limit leaves an empty list, not a missing value, so the line does
            // not fall back to the menu bar.
            refs.removeAll(ref);
        }
        options.refs = refs;
    });
}

void StatuslineOptionsSection::render()
{
    if (!m_model)
        return;
    const ClaudeCodeIntegration::StatuslineOptions &options = m_model->claudeCode().statusline;
    {
        // The blockers keep values copied from the model from being announced as changes to the
        // controls.
        const QSignalBlocker b1(m_showsModel);
        const QSignalBlocker b2(m_showsEffort);
        const QSignalBlocker b3(m_showsResetTime);
        const QSignalBlocker b4(m_usesColor);
        const QSignalBlocker b5(m_limits);
        m_showsModel->setChecked(options.showsModel);
        m_showsEffort->setChecked(options.showsEffort);
        m_showsResetTime->setChecked(options.showsResetTime);
        m_usesColor->setChecked(options.usesColor);
        m_limits->setCurrentIndex(m_limits->findData(options.refs ? chooseTag() : sameAsMenuBarTag()));
    }

    // One toggle per offered limit, only while the limits are chosen.
    QList<UsageCore::MetricRef> offered;
    // Also serves as the set of references already seen: a repeated one is skipped, while the list
    // keeps the order of accounts and their metrics.
    QHash<UsageCore::MetricRef, UsageCore::ProviderID> providers;
    if (options.refs && m_model->store()) {
        for (const UsageEngine::Account &account : m_model->store()->accounts()) {
            for (const UsageCore::MetricID &metric : m_model->metrics(account)) {
                const UsageCore::MetricRef ref{account.id, metric};
                if (providers.contains(ref))
                    continue;
                offered.append(ref);
                providers.insert(ref, account.provider);
            }
        }
    }
    // A chosen limit that no account offers gets no toggle, yet it stays in the options, because
    // render just reads them and toggleLimit changes one reference at a time.
    const QList<UsageCore::MetricRef> chosen = options.refs.value_or(QList<UsageCore::MetricRef>{});
    m_limitRows->sync(
        offered,
        [this, &providers](const UsageCore::MetricRef &ref) {
            // This function borrows the local providers map and must not run after render returns.
            // The row's onToggle lives on and therefore captures just the section.
            auto *row = new StatuslineLimitRow(ref, providers.value(ref), box());
            row->onToggle = [this](const UsageCore::MetricRef &changed, bool on) { toggleLimit(changed, on); };
            return row;
        },
        {});
    // Titles and states are set here for kept and new rows alike, since the creating function sets
    // neither. display does not call onToggle, so this cannot start another update.
    for (const UsageCore::MetricRef &ref : offered)
        m_limitRows->row(ref)->display(m_model->title(ref), chosen.contains(ref));
}

} // namespace AppUI
