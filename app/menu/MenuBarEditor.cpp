/*
 * Turns the menu bar layout and the store's accounts into a nested menu model, and turns clicks in
 * that menu back into layout edits. makeMenu reads the layout once and passes that one copy to the
 * submenu builders, so check marks, numbering and submenus agree with each other. Actions hold a
 * guarded pointer to the editor and ids, not the drawn item, because the layout may have changed
 * by the time they run. Edits meet in apply, which reads, changes and hands on in one synchronous
 * step. The label questions are coroutines that get there once the answer has arrived.
 */
#include "menu/MenuBarEditor.h"

#include "Tr.h"
#include "UsageCore/Log.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/ProviderText.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>

#include <exception>

namespace App {

using MenuBarUI::LabelMode;
using MenuBarUI::MenuBarItem;
using MenuBarUI::MenuBarLayout;
using MenuBarUI::MenuBarStyle;
using Platform::MenuItem;
using Platform::MenuModel;
using UsageCore::MetricDescriptor;
using UsageCore::MetricID;
using UsageCore::MetricRef;
using UsageEngine::Account;

namespace {

// The identity rests on the account id, so the header keeps it when the display name changes.
MenuItem accountHeader(const Account &account)
{
    MenuItem item = MenuItem::header(account.provider.displayName() + QStringLiteral(" · ") + account.displayName());
    item.identity = QStringLiteral("account:") + account.id.rawValue;
    return item;
}

// The identity of an entry that acts on one reading of one account.
QString refIdentity(const QString &what, const MetricRef &ref)
{
    return what + QLatin1Char(':') + ref.account.rawValue + QLatin1Char(':') + ref.metric.rawValue;
}

// Takes the item by value and returns it, so it can wrap the other helpers in one expression.
// Entries whose title can change, such as the custom label one, get a fixed identity this way.
MenuItem identified(MenuItem item, const QString &identity)
{
    item.identity = identity;
    return item;
}

MenuItem indented(MenuItem item)
{
    item.indent = 1;
    return item;
}

// Takes the check state as it is, since metric entries also need the mixed state; the bool
// overload below covers plain on and off.
MenuItem choice(const QString &title, MenuItem::Check check, std::function<void()> action)
{
    MenuItem item = MenuItem::withAction(title, QKeySequence(), std::move(action));
    item.checkable = true;
    item.check = check;
    return item;
}

MenuItem choice(const QString &title, bool on, std::function<void()> action)
{
    return choice(title, on ? MenuItem::Check::on : MenuItem::Check::off, std::move(action));
}

MenuItem submenu(const QString &title, std::shared_ptr<MenuModel> menu)
{
    MenuItem item;
    item.title = title;
    item.submenu = std::move(menu);
    return item;
}

// "automatic", "hidden" or the label in curly quotes.
QString slotValueText(const std::optional<QString> &label)
{
    // No value and an empty value differ: a missing label means the automatic one, while a stored
    // empty text hides the label.
    if (!label)
        return Tr::tr("automatic");
    if (label->isEmpty())
        return Tr::tr("hidden");
    return QStringLiteral("\u201C") + *label + QStringLiteral("\u201D");
}

} // namespace

// The getter and setter may be empty: without a getter makeMenu shows a default layout, and
// without either of them apply does nothing. The prompt is never null after construction, which
// lets askText and editSlotLabel use it without a check.
MenuBarEditor::MenuBarEditor(const UsageEngine::UsageStore *store, LayoutGetter layout, LayoutSetter setLayout,
                             std::shared_ptr<TextPrompt> prompt, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_layout(std::move(layout)),
      m_setLayout(std::move(setLayout)),
      m_prompt(prompt ? std::move(prompt) : std::make_shared<DialogTextPrompt>())
{
}

// m_store is a guarded pointer, so a store that was never given or has since been destroyed yields
// an empty list, and the menu is then built without account sections.
QList<Account> MenuBarEditor::accounts() const
{
    return m_store ? m_store->accounts() : QList<Account>();
}

// Works in two passes; the second adds what the layout shows but the first did not find, so that a
// shown metric can still be switched off. With readings A and B and layout references B, C, C of
// this account, the result is A, B, C: the contains check looks at the growing list and so drops
// repeats too.
QList<MetricID> MenuBarEditor::metrics(const Account &account, const MenuBarLayout &layout) const
{
    QList<MetricID> result;
    // Stays null without a store as well as for an account that has no snapshot; both take the
    // defaults below. A snapshot with no readings does not, so it offers only what the layout
    // shows.
    const UsageCore::UsageSnapshot *snapshot = nullptr;
    if (m_store) {
        const auto found = m_store->snapshots().constFind(account.id);
        if (found != m_store->snapshots().constEnd())
            snapshot = &found.value();
    }
    if (snapshot) {
        for (const auto &reading : snapshot->orderedReadings())
            result.append(reading.metric);
    } else {
        for (const MetricRef &ref : MenuBarLayout::defaultRefs(account.provider, account.id))
            result.append(ref.metric);
    }
    for (const MetricRef &ref : layout.allRefs()) {
        // The account test is needed because allRefs is not told the account and can return
        // references to others.
        if (ref.account == account.id && !result.contains(ref.metric))
            result.append(ref.metric);
    }
    return result;
}

// Without a store or a reading the name stays empty, and describe has the metric id alone to go
// on. Menu titles, summaries and the value label prompt take their text from here, so they name a
// metric alike.
MetricDescriptor MenuBarEditor::descriptor(const MetricRef &ref) const
{
    std::optional<QString> displayName;
    if (m_store) {
        if (const auto reading = m_store->reading(ref))
            displayName = reading->displayName;
    }
    return MetricDescriptor::describe(ref.metric, displayName);
}

// A metric id without a provider contributes its label alone, and an item without references gives
// an empty text.
QString MenuBarEditor::summary(const MenuBarItem &item) const
{
    QStringList parts;
    for (const MetricRef &ref : item.refs) {
        const QString label = descriptor(ref).iconLabel;
        if (const auto provider = ref.metric.provider())
            parts.append(provider->displayName() + QLatin1Char(' ') + label);
        else
            parts.append(label);
    }
    return parts.join(QStringLiteral(" + "));
}

// The single way from this class to a changed layout. Getter, change and setter run one after the
// other before this returns, so callers may pass lambdas that capture locals by reference. It can
// be const because the layout is not held by the editor itself.
void MenuBarEditor::apply(const std::function<MenuBarLayout(const MenuBarLayout &)> &change) const
{
    if (!m_layout || !m_setLayout)
        return;
    m_setLayout(change(m_layout()));
}

// Wraps an edit of one item as an edit of the whole layout. The item is looked up by id in the
// layout read just now, not in the one the menu was drawn from.
void MenuBarEditor::applyToItem(const QUuid &item, const std::function<void(MenuBarItem &)> &change) const
{
    apply([&](const MenuBarLayout &layout) { return layout.updatingItem(item, change); });
}

// The change works on a copy, because apply hands out the layout as const; the rest of the layout
// is passed on untouched.
void MenuBarEditor::applyToAppearance(const std::function<void(MenuBarUI::MenuBarAppearance &)> &change) const
{
    apply([&](const MenuBarLayout &layout) {
        MenuBarLayout next = layout;
        change(next.appearance);
        return next;
    });
}

std::shared_ptr<MenuModel> MenuBarEditor::makeMenu()
{
    const MenuBarLayout layout = m_layout ? m_layout() : MenuBarLayout();
    const QList<Account> accounts = this->accounts();
    // The model is shared and can outlive the editor. The guarded pointer turns a click after that
    // into a no-op, where a captured this would dangle.
    const QPointer<MenuBarEditor> self(this);

    auto menu = std::make_shared<MenuModel>();
    for (const Account &account : accounts) {
        menu->items.append(accountHeader(account));
        for (const MetricID &metric : metrics(account, layout)) {
            const MetricRef ref{account.id, metric};
            // ref is captured by value, since the action runs long after this loop has ended; the
            // inner lambda may borrow it, because apply finishes before the action does.
            menu->items.append(identified(indented(choice(descriptor(ref).title, layout.contains(ref), [self, ref] {
                                              if (self)
                                                  self->apply([&ref](const MenuBarLayout &current) {
                                                      return current.toggling(ref);
                                                  });
                                          })),
                                          refIdentity(QStringLiteral("toggle"), ref)));
        }
    }

    // Of items sharing an id only the first is shown, and edits by id reach
    // only that one, so only that one is listed.
    const QList<MenuBarItem> items = layout.shownItems();
    if (!items.isEmpty()) {
        menu->items.append(MenuItem::separator());
        menu->items.append(MenuItem::header(Tr::tr("Menu Bar Items")));
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The number is for reading only; the identity comes from the item id, so it stays the
            // same when the item moves up or down. The summary is inserted last, which keeps a
            // percent sign in it from being taken for a place marker.
            menu->items.append(identified(submenu(QStringLiteral("%1. %2").arg(i + 1).arg(summary(items[i])),
                                                  makeItemMenu(items[i], layout)),
                                          QStringLiteral("menuBarItem:") + MenuBarItem::idText(items[i].id)));
        }
    }

    MenuItem add = submenu(Tr::tr("Add Menu Bar Item"), makeAddItemMenu(layout));
    // Without accounts the submenu has no entries, so the item is shown but disabled.
    add.enabled = !accounts.isEmpty();
    menu->items.append(add);

    // The count only decides whether the entry is offered; the action merges what the layout holds
    // when it is clicked.
    if (layout.items.size() >= 2) {
        menu->items.append(MenuItem::withAction(Tr::tr("Combine All into One Item"), QKeySequence(), [self] {
            if (self)
                self->apply([](const MenuBarLayout &current) { return current.mergingAll(); });
        }));
    }

    menu->items.append(MenuItem::separator());
    addAppearanceItems(*menu, layout.appearance);
    return menu;
}

// item and layout serve to draw check marks and titles. The actions carry the item's id and find
// it again in the layout that is current at the click.
std::shared_ptr<MenuModel> MenuBarEditor::makeItemMenu(const MenuBarItem &item, const MenuBarLayout &layout)
{
    const QPointer<MenuBarEditor> self(this);
    const QUuid id = item.id;
    auto menu = std::make_shared<MenuModel>();

    menu->items.append(MenuItem::header(Tr::tr("Style")));
    for (const MenuBarStyle style : MenuBarUI::MenuBarStyles::allCases()) {
        menu->items.append(indented(choice(MenuBarUI::MenuBarStyles::displayName(style), item.style == style,
                                           [self, id, style] {
                                               if (self)
                                                   self->applyToItem(id, [style](MenuBarItem &changed) {
                                                       changed.style = style;
                                                   });
                                           })));
    }

    // Automatic, None and Custom exclude one another, because each action replaces the label mode
    // as a whole.
    menu->items.append(MenuItem::header(Tr::tr("Label")));
    menu->items.append(indented(choice(Tr::tr("Automatic"), item.label.isAutomatic(), [self, id] {
        if (self)
            self->applyToItem(id, [](MenuBarItem &changed) { changed.label = LabelMode::automatic(); });
    })));
    menu->items.append(indented(choice(Tr::tr("None"), item.label.isNone(), [self, id] {
        if (self)
            self->applyToItem(id, [](MenuBarItem &changed) { changed.label = LabelMode::none(); });
    })));
    // Kept optional so that editCustomLabel can tell a question opened on a custom label from one
    // opened on another mode.
    const std::optional<QString> customText =
        item.label.isCustom() ? std::optional<QString>(item.label.text) : std::nullopt;
    const QString customTitle = customText ? Tr::tr("Custom: %1…").arg(*customText) : Tr::tr("Custom Text…");
    // The title contains the custom text, so the fixed identity lets this stay the same entry when
    // the text changes. The action drops the returned task; the coroutine carries on by itself and
    // handles its own errors.
    menu->items.append(identified(indented(choice(customTitle, item.label.isCustom(),
                                                  [self, id, customText] {
                                                      if (self)
                                                          self->editCustomLabel(id, customText);
                                                  })),
                                  QStringLiteral("customLabel")));

    menu->items.append(MenuItem::separator());
    // The action flips the flag found in the current layout rather than writing the opposite of
    // the drawn one.
    menu->items.append(choice(Tr::tr("Show Time Until Reset"), item.showsReset, [self, id] {
        if (self)
            self->applyToItem(id, [](MenuBarItem &changed) { changed.showsReset = !changed.showsReset; });
    }));

    menu->items.append(MenuItem::separator());
    menu->items.append(MenuItem::header(Tr::tr("Metrics")));
    for (const Account &account : accounts()) {
        for (const MetricID &metric : metrics(account, layout)) {
            const MetricRef ref{account.id, metric};
            // On when this item shows the reading, mixed when only another item does, off when
            // none does. This item has to be tested first: the layout also contains its readings,
            // so the other order would mark them as mixed.
            MenuItem::Check check = MenuItem::Check::off;
            if (item.refs.contains(ref))
                check = MenuItem::Check::on;
            else if (layout.contains(ref))
                check = MenuItem::Check::mixed;
            menu->items.append(identified(indented(choice(descriptor(ref).title, check,
                                                          [self, ref, id] {
                                                              // Unlike the toggle in the top menu, this one passes
                                                              // the item's id along, so the change is aimed at
                                                              // this item.
                                                              if (self)
                                                                  self->apply([&](const MenuBarLayout &current) {
                                                                      return current.togglingRef(ref, id);
                                                                  });
                                                          })),
                                          refIdentity(QStringLiteral("toggle"), ref)));
        }
    }

    // A custom label replaces the values' own labels, as its prompt tells the user, so these
    // entries appear with the automatic label only. Compact and concentric items do not get them
    // either, and an item without references has no values to label.
    const bool valueLabels = item.label.isAutomatic() && item.style != MenuBarStyle::compact
                             && item.style != MenuBarStyle::concentric && !item.refs.isEmpty();
    if (valueLabels) {
        menu->items.append(MenuItem::header(Tr::tr("Value Labels")));
        for (const MetricRef &ref : item.refs) {
            // A lookup with value() would give an empty string for a missing entry as well, and so
            // confuse automatic with hidden.
            const auto found = item.slotLabels.constFind(ref);
            const std::optional<QString> current =
                found != item.slotLabels.constEnd() ? std::optional<QString>(found.value()) : std::nullopt;
            // A reading titled T gives "T: automatic…", "T: hidden…" or T followed by the label in
            // quotes.
            const QString title =
                descriptor(ref).title + QStringLiteral(": ") + slotValueText(current) + QStringLiteral("…");
            menu->items.append(identified(indented(MenuItem::withAction(title, QKeySequence(),
                                                                        [self, ref, id, current] {
                                                                            if (self)
                                                                                self->editSlotLabel(ref, id, current);
                                                                        })),
                                          refIdentity(QStringLiteral("valueLabel"), ref)));
        }
    }

    menu->items.append(MenuItem::separator());
    if (item.refs.size() >= 2) {
        menu->items.append(MenuItem::withAction(Tr::tr("Split into Separate Items"), QKeySequence(), [self, id] {
            if (self)
                self->apply([&id](const MenuBarLayout &current) { return current.splittingItem(id); });
        }));
    }
    menu->items.append(MenuItem::withAction(Tr::tr("Remove from Menu Bar"), QKeySequence(), [self, id] {
        if (self)
            self->apply([&id](const MenuBarLayout &current) { return current.removingItem(id); });
    }));
    return menu;
}

// Each entry asks for a new item even when its reading is already shown, so the check mark only
// informs: mixed for a reading shown somewhere, and never on. The new item starts with this one
// reading in percent style.
std::shared_ptr<MenuModel> MenuBarEditor::makeAddItemMenu(const MenuBarLayout &layout)
{
    const QPointer<MenuBarEditor> self(this);
    auto menu = std::make_shared<MenuModel>();
    for (const Account &account : accounts()) {
        menu->items.append(accountHeader(account));
        for (const MetricID &metric : metrics(account, layout)) {
            const MetricRef ref{account.id, metric};
            const MenuItem::Check check = layout.contains(ref) ? MenuItem::Check::mixed : MenuItem::Check::off;
            menu->items.append(identified(indented(choice(descriptor(ref).title, check,
                                                          [self, ref] {
                                                              if (self)
                                                                  self->apply([&ref](const MenuBarLayout &current) {
                                                                      return current.addingItem({ref},
                                                                                                MenuBarStyle::percent);
                                                                  });
                                                          })),
                                          refIdentity(QStringLiteral("add"), ref)));
        }
    }
    return menu;
}

QCoro::Task<std::optional<QString>> MenuBarEditor::askText(QString title, QString message, QString initial)
{
    // The local copy keeps the prompt alive if the editor is destroyed while the question is open.
    // Nothing after the wait touches the editor, so this coroutine needs no guarded pointer.
    const std::shared_ptr<TextPrompt> prompt = m_prompt;
    TextPromptRequest request;
    request.message = title;
    request.informativeText = message;
    request.text = initial;
    request.buttons = {Tr::tr("Save"), Tr::tr("Cancel")};
    const TextPromptAnswer answer = co_await prompt->ask(request);
    // Button 0 is Save, by its place in request.buttons, and any other answer counts as cancelled.
    // That differs from saving an empty text, which returns an empty string.
    if (answer.button != 0)
        co_return std::nullopt;
    co_return UsageEngine::ProviderText::trimSpacesAndTabs(answer.text);
}

// item and current are taken by value because they are needed after the wait, when the caller's
// copies may be gone. self is set before the wait and tested after it, as the editor may be
// destroyed while the question is open.
QCoro::Task<void> MenuBarEditor::editCustomLabel(QUuid item, std::optional<QString> current)
{
    const QPointer<MenuBarEditor> self(this);
    try {
        const std::optional<QString> answer =
            co_await askText(Tr::tr("Menu bar label"), Tr::tr("Shown before this item's values, replacing their own labels."),
                             current.value_or(QString()));
        if (!self || !answer)
            co_return;
        const QString text = *answer;
        // A question opened on another mode has no earlier custom text to compare with, so its
        // answer replaces whichever mode is set by then.
        const bool wasCustom = current.has_value();
        self->applyToItem(item, [&](MenuBarItem &changed) {
            // Editing a custom text whose label was switched away from
            // custom while the question was open: the newer choice stands.
            if (wasCustom && !changed.label.isCustom())
                return;
            // Clearing the text goes back to the automatic label; hiding the label is left to the
            // "None" entry.
            changed.label = text.isEmpty() ? LabelMode::automatic() : LabelMode::custom(text);
        });
    } catch (const std::exception &error) {
        // The menu action does not await this task, so an exception has no caller to reach and
        // ends here as a log entry.
        qCWarning(UsageCore::lcApp).noquote()
            << QStringLiteral("Editing a menu bar label failed: %1").arg(QString::fromUtf8(error.what()));
    }
}

// Has three answers where askText knows two, so it talks to the prompt directly. Save stores the
// text, even an empty one, which hides the label. "Use Automatic" removes the stored entry.
// Cancel, index 2, matches neither branch and leaves the layout alone.
QCoro::Task<void> MenuBarEditor::editSlotLabel(MetricRef ref, QUuid item, std::optional<QString> current)
{
    const QPointer<MenuBarEditor> self(this);
    try {
        const MetricDescriptor described = descriptor(ref);
        const QString automaticLabel = described.shortLabel;
        TextPromptRequest request;
        request.message = Tr::tr("Label for %1").arg(described.title);
        request.informativeText =
            Tr::tr("Leave empty to hide the label. The automatic label is \u201C%1\u201D.").arg(automaticLabel);
        // A hidden label is an empty but present value, so its question opens with an empty field;
        // only a label with no stored entry opens with the automatic text.
        request.text = current.value_or(automaticLabel);
        request.buttons = {Tr::tr("Save"), Tr::tr("Use Automatic"), Tr::tr("Cancel")};
        // Holds the prompt through the wait, as in askText. The descriptor is fetched before the
        // wait because that call needs a living editor.
        const std::shared_ptr<TextPrompt> prompt = m_prompt;
        const TextPromptAnswer answer = co_await prompt->ask(request);
        if (!self)
            co_return;
        if (answer.button == 0) {
            const QString text = UsageEngine::ProviderText::trimSpacesAndTabs(answer.text);
            // This always creates an entry: the prefilled automatic text, saved as it is, becomes
            // a stored label like any other.
            self->applyToItem(item, [&](MenuBarItem &changed) { changed.slotLabels.insert(ref, text); });
        } else if (answer.button == 1) {
            self->applyToItem(item, [&](MenuBarItem &changed) { changed.slotLabels.remove(ref); });
        }
    } catch (const std::exception &error) {
        qCWarning(UsageCore::lcApp).noquote()
            << QStringLiteral("Editing a value label failed: %1").arg(QString::fromUtf8(error.what()));
    }
}

} // namespace App
