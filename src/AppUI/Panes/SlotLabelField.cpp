/*
 * Edits one entry of an item's slotLabels, found by its metric reference. Typing just sets
 * m_edited; Return saves at once, while commitPendingEdits and hiding the row save if that flag is
 * set. Saving and resetting go through the model's updateLayout. A newer item arrives through
 * render, and load puts the stored label into the field when the row is built or shown.
 */
#include "AppUI/Panes/SlotLabelField.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Tr.h"
#include "UsageEngine/ProviderText.h"
#include "AppUI/Widgets/SymbolName.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>

namespace AppUI {

using namespace SymbolLiterals;

namespace {

} // namespace

SlotLabelField::SlotLabelField(SettingsModel *model, const MenuBarUI::MenuBarItem &item,
                               const UsageCore::MetricRef &ref, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_item(item)
    , m_ref(ref)
{
    setObjectName(QStringLiteral("slotLabelRow"));
    setProperty("metricRef", QString(ref.account.rawValue + QLatin1Char('|') + ref.metric.rawValue));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    m_title = PaneText::elidedLabel({}, this);
    m_title->setObjectName(QStringLiteral("slotTitle"));
    row->addWidget(m_title);
    row->addStretch(1);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("slotLabelField"));
    m_field->setFixedWidth(90);
    row->addWidget(m_field);

    m_reset = new QToolButton(this);
    m_reset->setObjectName(QStringLiteral("slotResetButton"));
    m_reset->setAutoRaise(true);
    PaneSymbols::decorate(m_reset, "arrow.uturn.backward"_symbol, Tr::tr("Back to the automatic label"), 12);
    row->addWidget(m_reset);

    // textEdited is emitted for the user's input but not for setText, so loading a label does not
    // count as an edit.
    connect(m_field, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    connect(m_field, &QLineEdit::returnPressed, this, &SlotLabelField::save);
    connect(m_reset, &QToolButton::clicked, this, &SlotLabelField::reset);
    render(item);
    load();
}

// Leaves the field's text alone, so an update that arrives while the user is typing does not lose
// the input.
void SlotLabelField::render(const MenuBarUI::MenuBarItem &item)
{
    m_item = item;
    if (!m_model)
        return;
    const QSignalBlocker blocker(m_field);
    m_title->setText(m_model->title(m_ref));
    m_field->setPlaceholderText(m_model->descriptor(m_ref).shortLabel);
    // Tests for the entry, not for text: an empty label is an entry too and can be reset.
    m_reset->setVisible(m_item.slotLabels.contains(m_ref));
}

void SlotLabelField::load()
{
    const QSignalBlocker blocker(m_field);
    // A missing entry and an empty one both give an empty field; the reset button tells them
    // apart.
    m_field->setText(m_item.slotLabels.value(m_ref));
    m_edited = false;
}

void SlotLabelField::save()
{
    // Cleared before the update, so hiding the row during or after it does not save again.
    m_edited = false;
    if (!m_model)
        return;
    const QString label = UsageEngine::ProviderText::trimSpacesAndTabs(m_field->text());
    const auto entry = m_item.slotLabels.constFind(m_ref);
    const bool hasEntry = entry != m_item.slotLabels.constEnd();
    // Storing the empty text here would turn an automatic label into a hidden one. Where an entry
    // exists, emptying the field does store an empty label.
    if (label.isEmpty() && !hasEntry)
        return;
    if (hasEntry && *entry == label)
        return;
    const QUuid id = m_item.id;
    const UsageCore::MetricRef ref = m_ref;
    m_model->updateLayout([id, ref, label](MenuBarUI::MenuBarLayout &layout) {
        layout = layout.updatingItem(id, [ref, label](MenuBarUI::MenuBarItem &item) { item.slotLabels[ref] = label; });
    });
}

void SlotLabelField::reset()
{
    if (!m_model)
        return;
    {
        // The typed text and its flag go before the update, so hiding the row cannot write the
        // text back over the removed entry.
        const QSignalBlocker blocker(m_field);
        m_field->clear();
        m_edited = false;
    }
    const QUuid id = m_item.id;
    const UsageCore::MetricRef ref = m_ref;
    m_model->updateLayout([id, ref](MenuBarUI::MenuBarLayout &layout) {
        layout = layout.updatingItem(id, [ref](MenuBarUI::MenuBarItem &item) { item.slotLabels.remove(ref); });
    });
}

void SlotLabelField::commitPendingEdits()
{
    if (m_edited)
        save();
}

void SlotLabelField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window
    // returns; loading then would discard unsaved typing.
    if (!event->spontaneous())
        load();
}

void SlotLabelField::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        commitPendingEdits();
}

} // namespace AppUI
