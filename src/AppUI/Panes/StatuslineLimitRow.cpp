/*
 * Shows a provider symbol and a check box for one metric reference and passes the user's clicks to
 * onToggle with that reference. The row does not store the choice beyond the box's state; the
 * owner changes its own data and calls display to show the result.
 */
#include "AppUI/Panes/StatuslineLimitRow.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/PaneSymbols.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace AppUI {

StatuslineLimitRow::StatuslineLimitRow(const UsageCore::MetricRef &ref, UsageCore::ProviderID provider,
                                       QWidget *parent)
    : QWidget(parent)
    , m_ref(ref)
{
    setObjectName(QStringLiteral("statuslineLimitRow"));
    setProperty("account", ref.account.rawValue);
    setProperty("metric", ref.metric.rawValue);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    QWidget *symbol = PaneSymbols::picture(PaneSymbols::provider(provider), 10, Palette::Color::secondary, this);
    symbol->setObjectName(QStringLiteral("providerSymbol"));
    row->addWidget(symbol);
    m_toggle = new QCheckBox(this);
    m_toggle->setObjectName(QStringLiteral("statuslineLimitToggle"));
    row->addWidget(m_toggle, 1);
    connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) {
        // The callback is set after construction, and calling an empty std::function would throw.
        if (onToggle)
            onToggle(m_ref, on);
    });
}

void StatuslineLimitRow::display(const QString &title, bool chosen)
{
    const QSignalBlocker block(m_toggle);
    // Without the doubling, a title such as "A & B" would lose its ampersand to a mnemonic.
    m_toggle->setText(PaneText::escapeMnemonic(title));
    m_toggle->setChecked(chosen);
}

} // namespace AppUI
