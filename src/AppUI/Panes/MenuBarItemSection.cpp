/*
 * Edits one item of the menu bar's layout: its style, label, reset time, shown limits and value
 * labels, and lets the user split or remove it. The handlers set up here pass an operation to
 * edit, which applies it to the model's layout under this item's id; the label editor and slot
 * fields are given the model themselves. render goes the other way, copying an item into m_item
 * and bringing all controls in line with it. Rows for limits and value labels are keyed by metric,
 * so render can update a row instead of rebuilding it. commitPendingEdits passes on text that is
 * still waiting in the fields.
 */
#include "AppUI/Panes/MenuBarItemSection.h"

#include "AppUI/Tr.h"
#include "AppUI/Widgets/DisclosureGroup.h"
#include "AppUI/Panes/LabelEditor.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Panes/SlotLabelField.h"
#include "MenuBarUI/MenuBarStyle.h"
#include "AppUI/Widgets/Destructive.h"
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// Account and metric together, because the same metric can occur under several accounts; for
// example "a1|m1" and "a2|m1". The text is stored as a property on the widgets, while the rows
// themselves are keyed by the MetricRef.
QString refTag(const UsageCore::MetricRef &ref)
{
    return ref.account.rawValue + QLatin1Char('|') + ref.metric.rawValue;
}

} // namespace

// Four conditions must hold at once. An automatic label with one metric qualifies unless the style
// is compact or concentric; a custom or none label does not qualify in any style, nor does an item
// without metrics.
bool MenuBarItemSection::offersValueLabels(const MenuBarUI::MenuBarItem &item)
{
    return item.label.isAutomatic() && item.style != MenuBarUI::MenuBarStyle::compact
        && item.style != MenuBarUI::MenuBarStyle::concentric && !item.refs.isEmpty();
}

MenuBarItemSection::MenuBarItemSection(SettingsModel *model, const MenuBarUI::MenuBarItem &item, int index,
                                       QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_item(item)
    , m_index(index)
{
    setObjectName(QStringLiteral("menuBarItemSection"));
    setProperty("itemId", MenuBarUI::MenuBarItem::idText(item.id));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_section = new PaneSection({}, this);
    m_section->headerLabel()->setObjectName(QStringLiteral("itemHeader"));
    outer->addWidget(m_section);
    QVBoxLayout *rows = m_section->rows();
    QWidget *box = m_section->box();

    // 1. Style.
    auto *styleRow = new QHBoxLayout;
    QLabel *styleLabel = PaneText::label(Tr::tr("Style"), box);
    m_style = new QComboBox(box);
    m_style->setObjectName(QStringLiteral("stylePicker"));
    // The raw value is kept as item data, so the handler and render identify a style by it and not
    // by the translated name or the position.
    for (MenuBarUI::MenuBarStyle style : MenuBarUI::MenuBarStyles::allCases())
        m_style->addItem(MenuBarUI::MenuBarStyles::displayName(style), MenuBarUI::MenuBarStyles::rawValue(style));
    styleLabel->setBuddy(m_style);
    styleRow->addWidget(styleLabel);
    styleRow->addStretch(1);
    styleRow->addWidget(m_style);
    rows->addLayout(styleRow);

    // 2. Label.
    m_labelEditor = new LabelEditor(model, item, box);
    rows->addWidget(m_labelEditor);

    // 3. Reset time.
    m_showsReset = new WrappingCheckBox(PaneText::escapeMnemonic(Tr::tr("Show time until reset")), box);
    m_showsReset->setObjectName(QStringLiteral("showsResetToggle"));
    rows->addWidget(m_showsReset);

    // 4. Limits shown.
    m_limits = new DisclosureGroup({}, box);
    m_limits->setObjectName(QStringLiteral("limitsGroup"));
    // This group holds nothing but limit rows, so they start at index 0.
    m_limitRows = std::make_unique<KeyedRows<UsageCore::MetricRef, QWidget>>(m_limits->contentLayout(), 0);
    rows->addWidget(m_limits);

    // 5. Value labels.
    m_valueLabels = new DisclosureGroup(Tr::tr("Value labels"), box);
    m_valueLabels->setObjectName(QStringLiteral("valueLabelsGroup"));
    // Rows start at index 0 while the note is appended to the same layout below, which keeps the
    // note under the fields.
    m_slotRows = std::make_unique<KeyedRows<UsageCore::MetricRef, SlotLabelField>>(m_valueLabels->contentLayout(), 0);
    QLabel *slotNote = PaneText::caption(
        Tr::tr("Leave a field empty to hide that label; clear it to go back to automatic."), Palette::Color::secondary,
        m_valueLabels->content());
    slotNote->setObjectName(QStringLiteral("valueLabelsNote"));
    m_valueLabels->contentLayout()->addWidget(slotNote);
    rows->addWidget(m_valueLabels);

    // 6. Split and remove.
    auto *buttons = new QHBoxLayout;
    m_split = new QPushButton(PaneText::escapeMnemonic(Tr::tr("Split into Separate Items")), box);
    m_split->setObjectName(QStringLiteral("splitButton"));
    m_remove = new QPushButton(PaneText::escapeMnemonic(Tr::tr("Remove")), box);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    Destructive::style(m_remove);
    buttons->addWidget(m_split);
    buttons->addStretch(1);
    buttons->addWidget(m_remove);
    rows->addLayout(buttons);

    connect(m_style, &QComboBox::activated, this, [this](int index) {
        const auto style = MenuBarUI::MenuBarStyles::fromRawValue(m_style->itemData(index).toString());
        // Data that names no known style leaves the layout unchanged.
        if (!style)
            return;
        const MenuBarUI::MenuBarStyle chosen = *style;
        edit([chosen](const MenuBarUI::MenuBarLayout &layout, const QUuid &id) {
            return layout.updatingItem(id, [chosen](MenuBarUI::MenuBarItem &item) { item.style = chosen; });
        });
    });
    connect(m_showsReset, &QCheckBox::clicked, this, [this](bool on) {
        edit([on](const MenuBarUI::MenuBarLayout &layout, const QUuid &id) {
            return layout.updatingItem(id, [on](MenuBarUI::MenuBarItem &item) { item.showsReset = on; });
        });
    });
    connect(m_split, &QPushButton::clicked, this, [this] {
        edit([](const MenuBarUI::MenuBarLayout &layout, const QUuid &id) { return layout.splittingItem(id); });
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        edit([](const MenuBarUI::MenuBarLayout &layout, const QUuid &id) { return layout.removingItem(id); });
    });
    // Must stay last: render uses the widgets and both row sets created above.
    render(item, index);
}

MenuBarItemSection::~MenuBarItemSection() = default;

void MenuBarItemSection::edit(
    const std::function<MenuBarUI::MenuBarLayout(const MenuBarUI::MenuBarLayout &, const QUuid &)> &op)
{
    if (!m_model)
        return;
    // The id is copied first, so the operation still aims at the same item if m_item is replaced
    // while the layout is being updated.
    const QUuid id = m_item.id;
    // op is captured by reference and lives only as long as the call to edit, so updateLayout has
    // to run this lambda before it returns.
    m_model->updateLayout([&op, id](MenuBarUI::MenuBarLayout &layout) { layout = op(layout, id); });
}

// The checkbox is found by object name inside its row, so the name must match the one set in
// render. The result is null when the metric has no row.
QCheckBox *MenuBarItemSection::limitToggle(const UsageCore::MetricRef &ref) const
{
    QWidget *row = m_limitRows->row(ref);
    return row ? row->findChild<QCheckBox *>(QStringLiteral("limitToggle")) : nullptr;
}

SlotLabelField *MenuBarItemSection::slotField(const UsageCore::MetricRef &ref) const
{
    return m_slotRows->row(ref);
}

void MenuBarItemSection::render(const MenuBarUI::MenuBarItem &item, int index)
{
    // Stored before anything else, because updateLimit below reads the shown metrics from m_item
    // and edit takes the id from it.
    m_item = item;
    m_index = index;
    if (!m_model)
        return;
    // Both controls are about to be set from the item; blocking them keeps other listeners from
    // taking this for a change by the user.
    const QSignalBlocker b1(m_style), b2(m_showsReset);
    // One copy serves the whole pass, so all rows are compared with the same layout.
    const MenuBarUI::MenuBarLayout layout = m_model->layout();

    // index counts from 0 and the header from 1, so the first item reads "Item 1".
    m_section->setHeader(Tr::tr("Item %1: %2").arg(index + 1).arg(m_model->summary(item)));
    m_style->setCurrentIndex(m_style->findData(MenuBarUI::MenuBarStyles::rawValue(item.style)));
    m_labelEditor->render(item);
    m_showsReset->setChecked(item.showsReset);

    // Limits shown: every account's offered metrics, in the store's order.
    m_limits->setTitle(Tr::tr("Limits shown (%1)").arg(item.refs.size()));
    // offered fixes the order of the rows; providers remembers which provider each metric belongs
    // to, since the reference holds only account and metric and the row factory needs the provider
    // for its symbol.
    QList<UsageCore::MetricRef> offered;
    QHash<UsageCore::MetricRef, UsageCore::ProviderID> providers;
    for (const UsageEngine::Account &account : m_model->store()->accounts()) {
        for (const UsageCore::MetricID &metric : m_model->metrics(account)) {
            const UsageCore::MetricRef ref{account.id, metric};
            offered.append(ref);
            providers.insert(ref, account.provider);
        }
    }
    // Shared by new and existing rows. It reaches the row's parts by object name, so renaming one
    // in the factory below means renaming it here and in limitToggle.
    auto updateLimit = [this, &layout](QWidget *row, const UsageCore::MetricRef &ref) {
        auto *check = row->findChild<QCheckBox *>(QStringLiteral("limitToggle"));
        auto *title = row->findChild<QLabel *>(QStringLiteral("limitTitle"));
        auto *elsewhere = row->findChild<QLabel *>(QStringLiteral("limitElsewhere"));
        const QSignalBlocker blocker(check);
        const bool shown = m_item.refs.contains(ref);
        check->setChecked(shown);
        title->setText(m_model->title(ref));
        // The note needs the whole layout, not just this item. If a metric is only in item 2, the
        // section of item 1 shows it unchecked with the note, and the section of item 2 shows it
        // checked without the note.
        elsewhere->setVisible(!shown && layout.contains(ref));
    };
    m_limitRows->sync(
        offered,
        [&](const UsageCore::MetricRef &ref) {
            auto *row = new QWidget(m_limits->content());
            row->setObjectName(QStringLiteral("limitRow"));
            row->setProperty("metricRef", refTag(ref));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            auto *check = new QCheckBox(row);
            check->setObjectName(QStringLiteral("limitToggle"));
            check->setProperty("metricRef", refTag(ref));
            line->addWidget(check);
            QWidget *symbol = PaneSymbols::picture(PaneSymbols::provider(providers.value(ref)), 11,
                                                   Palette::Color::primary, row);
            symbol->setObjectName(QStringLiteral("limitSymbol"));
            line->addWidget(symbol);
            QLabel *title = PaneText::elidedLabel({}, row);
            title->setObjectName(QStringLiteral("limitTitle"));
            // The title takes the room it needs and shrinks only when the
            // row is full; the stretch after the note takes what is left.
            line->addWidget(title);
            QLabel *elsewhere = PaneText::caption(Tr::tr("(in another item)"), Palette::Color::secondary, row);
            elsewhere->setObjectName(QStringLiteral("limitElsewhere"));
            elsewhere->setWordWrap(false);
            line->addWidget(elsewhere);
            line->addStretch(1);
            // The checkbox has no text of its own, as the title is a separate label, so assistive
            // technology needs the name from here.
            check->setAccessibleName(m_model->title(ref));
            // ref is captured by value, because the handler runs long after this factory call. The
            // new check state is not passed on: togglingRef gets only the metric and the item id.
            connect(check, &QCheckBox::clicked, this, [this, ref] {
                edit([ref](const MenuBarUI::MenuBarLayout &layout, const QUuid &id) {
                    return layout.togglingRef(ref, id);
                });
            });
            // Fills in the check mark, title and note, which the code above leaves unset.
            updateLimit(row, ref);
            return row;
        },
        updateLimit);

    // Value labels.
    const bool offersLabels = offersValueLabels(item);
    // When value labels are not offered, an empty list is passed instead of item.refs, so no
    // fields are requested although the item still has metrics.
    m_slotRows->sync(
        offersLabels ? item.refs : QList<UsageCore::MetricRef>{},
        [&](const UsageCore::MetricRef &ref) {
            return new SlotLabelField(m_model, item, ref, m_valueLabels->content());
        },
        [&](SlotLabelField *field, const UsageCore::MetricRef &) { field->render(item); });
    m_valueLabels->setVisible(offersLabels);

    // Splitting needs at least two metrics: an item with one has nothing to separate.
    const bool splits = item.refs.size() >= 2;
    // Split: the button goes, and the focus goes back to the top of its
    // item, never on to the red "Remove" beside it.
    if (!splits && m_split->hasFocus())
        m_style->setFocus(Qt::OtherFocusReason);
    // Comes after the focus check, because Qt moves the focus on by itself as soon as a focused
    // widget is hidden.
    m_split->setVisible(splits);
}

void MenuBarItemSection::commitPendingEdits()
{
    // Goes first, since a saved label can change which value labels are offered; the keys are read
    // only afterwards.
    m_labelEditor->commitPendingEdits();
    // Each commit may re-render the section and replace its fields.
    const QList<UsageCore::MetricRef> refs = m_slotRows->keys();
    // Fields are looked up key by key instead of being collected in advance, so a pointer to a
    // replaced field is not used and a key without a row is passed over.
    for (const UsageCore::MetricRef &ref : refs)
        if (SlotLabelField *field = m_slotRows->row(ref))
            field->commitPendingEdits();
}

} // namespace AppUI
