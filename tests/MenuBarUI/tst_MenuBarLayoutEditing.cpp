// The pure edit operations of the menu-bar layout, as table cases.
//
// Layouts are written in a short form: items separated by blanks, each
// "<id>:<refs>" followed by optional slot labels "[b=x]", a style "#bar",
// "!" (shows the reset time) and "~Text" (custom label) or "~" alone (no
// label). Refs are letters: a, b = acc1's Claude 5-hour and weekly, c, d =
// acc2's Codex 5-hour and weekly, e = acc1's Claude extra usage, f = acc3's
// API credits. Ids are digits; an expected "*" is an id the start layout does
// not have (a new one).
#include "MenuBarUI/MenuBarLayout.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace MenuBarUI;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricRef;
using UsageCore::ProviderID;

namespace {

// The spellings matter: operations in the table name accounts by the same text, and apply() builds
// an AccountID from it that has to equal these constants.
const AccountID acc1(QStringLiteral("acc1"));
const AccountID acc2(QStringLiteral("acc2"));
const AccountID acc3(QStringLiteral("acc3"));

// Both ref() and letter() search this one table, so parsing and printing cannot disagree about a
// letter. A further letter also needs the class [a-f] widened in both patterns of parseLayout(),
// or its items are refused there before ref() sees them.
QList<std::pair<QChar, MetricRef>> refTable()
{
    return {
        {u'a', {acc1, MetricID::claudeSession()}}, {u'b', {acc1, MetricID::claudeWeekly()}},
        {u'c', {acc2, MetricID::codexSession()}},  {u'd', {acc2, MetricID::codexWeekly()}},
        {u'e', {acc1, MetricID::claudeExtra()}},   {u'f', {acc3, MetricID::consoleCredits()}},
    };
}

// Aborts the test program on an unknown letter, so a typing error in a row cannot pass for a
// result of the layout code. The return after qFatal() just gives the function a value on that
// path.
MetricRef ref(QChar letter)
{
    for (const auto &[l, r] : refTable()) {
        if (l == letter)
            return r;
    }
    qFatal("unknown ref letter");
    return {};
}

// The reverse of ref(), but it does not abort: a ref outside the table prints as "?", which
// parseLayout() does not accept either. A wrong ref in a result therefore shows up as a readable
// difference in the comparison.
QChar letter(const MetricRef &r)
{
    for (const auto &[l, known] : refTable()) {
        if (known == r)
            return l;
    }
    return u'?';
}

// Commas are skipped, so "ab" and "a,b" mean the same. Order and repeats are kept: "a,b,a" gives
// three refs, which leaves it to the tested operation to drop the second a.
QList<MetricRef> refs(QStringView letters)
{
    QList<MetricRef> result;
    for (QChar c : letters) {
        if (c != u',')
            result.append(ref(c));
    }
    return result;
}

// The digit becomes the last one of the first group, so '2' gives
// 00000002-0000-4000-8000-000000000000. Being computed from the digit alone, the id is the same in
// parseLayout(), in apply() and in describe().
QUuid idFor(QChar digit)
{
    return QUuid::fromString(QStringLiteral("0000000%1-0000-4000-8000-000000000000").arg(digit));
}

// Turns the short form into a layout; an empty text gives one without items. "1:ab[b=x]#bar!"
// becomes one item with id 1, refs a and b, the label x for b, style bar and the reset time shown.
// Ids are not checked for repeats, which containsAndIndex() uses.
MenuBarLayout parseLayout(const QString &layoutText)
{
    // The parts have to come in this order: refs, slot labels, style, "!", label. The anchors make
    // a token with anything left over fail as a whole. Refs may be missing, so "3:" is an item
    // without refs. Since the text is split at blanks first, no label can contain one.
    static const QRegularExpression itemPattern(
        QStringLiteral("^(\\d):([a-f]*)((?:\\[[a-f]=[^\\]]*\\])*)(?:#(\\w+))?(!)?(~\\w*)?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    // A repeated group in a regular expression keeps just its last repetition. That is why
    // itemPattern takes the run of brackets as one piece and this pattern walks through it:
    // "[a=x][c=z]" yields a with x, then c with z.
    static const QRegularExpression labelPattern(QStringLiteral("\\[([a-f])=([^\\]]*)\\]"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    MenuBarLayout layout;
    for (const QString &token : layoutText.split(u' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = itemPattern.match(token);
        if (!m.hasMatch())
            qFatal("bad item description %s", qPrintable(token));
        MenuBarItem item;
        item.id = idFor(m.captured(1)[0]);
        item.refs = refs(m.captured(2));
        auto labels = labelPattern.globalMatch(m.captured(3));
        while (labels.hasNext()) {
            const auto l = labels.next();
            // The label is stored whether or not the item shows the ref. A second label for the
            // same letter replaces the first.
            item.slotLabels.insert(ref(l.captured(1)[0]), l.captured(2));
        }
        // Without "#" the item keeps the style it was constructed with. The word after "#" has to
        // be a raw value such as bar or dots, because the result is used without a check.
        if (m.hasCaptured(4))
            item.style = *MenuBarStyles::fromRawValue(m.captured(4));
        item.showsReset = m.hasCaptured(5);
        // Whether the group took part has to be asked first, because "~" alone and no "~" at all
        // mean different things. "~" leaves an empty text and so no label, "~Work" gives the
        // custom text Work, and without the group the label stays as constructed.
        if (m.hasCaptured(6)) {
            const QString text = m.captured(6).mid(1);
            item.label = text.isEmpty() ? LabelMode::none() : LabelMode::custom(text);
        }
        layout.items.append(item);
    }
    return layout;
}

// The short form of a layout; ids the start layout does not have become "*".
QString describe(const MenuBarLayout &layout, const MenuBarLayout &start)
{
    // Ids are looked up in the start layout, not in the result of the previous step. An item made
    // by the first of several operations thus still prints as "*" at the end. With an empty start
    // layout each item prints as "*", which readyMadeLayouts() relies on.
    QSet<QUuid> known;
    for (const MenuBarItem &item : start.items)
        known.insert(item.id);
    QStringList tokens;
    for (const MenuBarItem &item : layout.items) {
        QString token;
        if (known.contains(item.id)) {
            QString digit;
            // idFor() has no inverse, so the ten possible ids are tried in turn. A known id that
            // did not come from idFor() would leave the digit empty.
            for (char d = '0'; d <= '9'; ++d) {
                if (idFor(QChar::fromLatin1(d)) == item.id)
                    digit = QChar::fromLatin1(d);
            }
            token = digit;
        } else {
            token = QStringLiteral("*");
        }
        token += u':';
        for (const MetricRef &r : item.refs)
            token += letter(r);
        // Labels are taken from the stored map, not from the refs, so a label left behind for a
        // ref the item no longer shows becomes visible in the text. Sorting makes the result
        // independent of the map's order; expected texts must list their labels by letter.
        QStringList labels;
        for (auto it = item.slotLabels.cbegin(); it != item.slotLabels.cend(); ++it)
            labels.append(QStringLiteral("[%1=%2]").arg(letter(it.key()), it.value()));
        labels.sort();
        token += labels.join(QString());
        // Percent is left out of the text, so an expected layout must not spell it as "#percent":
        // that would parse, but describe() does not print it.
        if (item.style != MenuBarStyle::percent)
            token += u'#' + MenuBarStyles::rawValue(item.style);
        if (item.showsReset)
            token += u'!';
        // An automatic label prints nothing, matching a token without "~".
        if (item.label.isNone())
            token += u'~';
        else if (item.label.isCustom())
            token += u'~' + item.label.text;
        tokens.append(token);
    }
    return tokens.join(u' ');
}

// Takes the raw names claude, codex and console used in the rows. The name must be a known one, as
// the optional is dereferenced directly.
ProviderID provider(const QString &name)
{
    return *ProviderID::fromRawValue(name);
}

// Runs one operation of the form "<name> <arguments…>".
MenuBarLayout apply(const MenuBarLayout &layout, const QString &operation)
{
    const QStringList words = operation.split(u' ', Qt::SkipEmptyParts);
    // value() gives an empty string for a word that is not there, so "merge", which has no
    // arguments, can pass through the same three reads as the longer operations.
    const QString name = words.value(0);
    const QString arg1 = words.value(1);
    const QString arg2 = words.value(2);
    if (name == u"toggle")
        return layout.toggling(ref(arg1[0]));
    if (name == u"removeRef")
        return layout.removingRef(ref(arg1[0]));
    // "-" stands for an empty list of refs. An empty argument could not be written in a row,
    // because the split above drops empty words and the next word would move into its place.
    if (name == u"add")
        return layout.adding(refs(arg1 == u"-" ? QString() : arg1));
    // Leaves out the list of available metrics, so the provider's standard refs are used: "claude
    // acc1" stands for a and b, "codex acc2" for c and d.
    if (name == u"addDefaults")
        return layout.adding(MenuBarLayout::defaultRefs(provider(arg1), AccountID(arg2)));
    // The lambda makes just the raw change; dropping stale labels and empty items afterwards is
    // left to updatingItem(), and that is what the rows check. For "setLabel b=x" the first
    // character picks the ref and mid(2) skips "b=", leaving x.
    if (name == u"update") {
        const QString change = arg2;
        const QString value = words.value(3);
        return layout.updatingItem(idFor(arg1[0]), [&](MenuBarItem &item) {
            if (change == u"style")
                item.style = *MenuBarStyles::fromRawValue(value);
            else if (change == u"setLabel")
                item.slotLabels.insert(ref(value[0]), value.mid(2));
            else if (change == u"clear")
                item.refs.clear();
            else if (change == u"appendRef")
                item.refs.append(ref(value[0]));
        });
    }
    // The ref comes first and the target item second: "toggleIn b 2" is about ref b and item 2.
    if (name == u"toggleIn")
        return layout.togglingRef(ref(arg1[0]), idFor(arg2[0]));
    if (name == u"addItem")
        return layout.addingItem(refs(arg1 == u"-" ? QString() : arg1), *MenuBarStyles::fromRawValue(arg2));
    if (name == u"removeItem")
        return layout.removingItem(idFor(arg1[0]));
    if (name == u"split")
        return layout.splittingItem(idFor(arg1[0]));
    if (name == u"merge")
        return layout.mergingAll();
    if (name == u"removeAccount")
        return layout.removing(AccountID(arg1));
    // A misspelled operation ends the run instead of returning the layout unchanged, which would
    // let the rows that expect no change pass by mistake.
    qFatal("unknown operation %s", qPrintable(operation));
    return layout;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". The edit rows
// state whole layouts before and after, so an unwanted side effect on another item fails a row
// just as a wrong edit does.
class MenuBarLayoutEditingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void edits_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("operations"); // separated by ";"
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const char *start, const char *ops, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(start) << QString::fromUtf8(ops) << QString::fromUtf8(expected);
        };

        // toggling
        row("toggle on empty layout makes one item", "", "toggle a", "*:a");
        // The second toggle finds the ref shown and takes it out. The item made by the first one
        // is then empty and has to go too.
        row("toggle twice leaves no item", "", "toggle a; toggle a", "");
        row("toggle appends to the first item", "1:ab 2:c", "toggle d", "1:abd 2:c");
        row("toggle off drops the slot label", "1:ab[b=x]", "toggle b", "1:a");
        // The label is lost with the ref, so b returns bare. Had the first toggle left it in the
        // item, "[b=x]" would appear again here.
        row("toggle on again does not bring the label back", "1:ab[b=x]", "toggle b; toggle b", "1:ab");
        row("toggle off the only ref removes the item", "1:a 2:c", "toggle a", "2:c");
        row("ref in two items: first loses it", "1:ab 2:a", "toggle a", "1:b 2:a");
        // The first toggle takes a from item 1, giving "1:b 2:a". Since a is still shown, the
        // second one removes it again, this time from item 2, which is left empty and disappears.
        row("ref in two items: second toggle takes the next", "1:ab 2:a", "toggle a; toggle a", "1:b");
        row("toggle keeps the first item's labels", "1:a[a=x]", "toggle c", "1:ac[a=x]");

        // removingRef
        row("removeRef with its label", "1:ab[a=x][b=y] 2:c", "removeRef a", "1:b[b=y] 2:c");
        // Within one item each repeat of the ref goes. Across items it is different: two rows
        // below, item 2 keeps its a because item 1 was the first to show it.
        row("removeRef every occurrence", "1:aba", "removeRef a", "1:b");
        row("removeRef of an unshown ref", "1:a 2:c", "removeRef d", "1:a 2:c");
        row("removeRef only in the first item showing it", "1:a 2:ab", "removeRef a", "2:ab");

        // adding, and the defaults of accounts of each provider
        row("add Claude account to empty", "", "addDefaults claude acc1", "*:ab");
        row("add Codex account to empty", "", "addDefaults codex acc2", "*:cd");
        row("add API account to empty", "", "addDefaults console acc3", "*:f");
        row("add Claude then Codex to empty", "", "addDefaults claude acc1; addDefaults codex acc2", "*:abcd");
        row("add all three providers to empty", "",
            "addDefaults claude acc1; addDefaults codex acc2; addDefaults console acc3", "*:abcdf");
        // The defaults are a and b. Item 2 already shows a, so just b is new, and it goes to the
        // end of the first item.
        row("add Claude account to filled layout", "1:e 2:a", "addDefaults claude acc1", "1:eb 2:a");
        row("add Codex account to filled layout", "1:a#bar 2:b", "addDefaults codex acc2", "1:acd#bar 2:b");
        row("add API account to filled layout", "1:c", "addDefaults console acc3", "1:cf");
        row("add same account twice", "", "addDefaults claude acc1; addDefaults claude acc1", "*:ab");
        row("add repeats once", "", "add a,b,a", "*:ab");
        row("add already shown refs", "1:ab 2:c", "add c,a", "1:ab 2:c");
        row("add nothing", "1:a", "add -", "1:a");

        // updatingItem
        row("update keeps label of a shown ref", "1:ab", "update 1 setLabel b=x", "1:ab[b=x]");
        row("update drops label of an unshown ref", "1:ab", "update 1 setLabel c=x", "1:ab");
        row("update removes an item left empty", "1:ab 2:c", "update 1 clear", "2:c");
        // An item without refs goes even if the change did not touch its refs; here just the style
        // was set.
        row("update removes an item that had no refs", "1: 2:c", "update 1 style bar", "2:c");
        row("update of an unknown id", "1:a", "update 9 style bar", "1:a");
        row("update changes the style", "1:a 2:b", "update 2 style dots", "1:a 2:b#dots");
        // updatingItem() does not remove repeats, unlike adding(), where "a,b,a" ends as "ab".
        row("update can repeat a ref", "1:a", "update 1 appendRef a", "1:aa");

        // togglingRef(_:inItem:)
        row("toggleIn takes the ref out", "1:ab[b=x] 2:c", "toggleIn b 1", "1:a 2:c");
        row("toggleIn of the only ref removes the item", "1:a 2:c", "toggleIn a 1", "2:c");
        // Moving appends b after c and leaves its label x behind in the old item, so the ref
        // arrives without one.
        row("toggleIn moves a ref and drops its label", "1:ab[b=x] 2:c", "toggleIn b 2", "1:a 2:cb");
        row("toggleIn moves the only ref of another item", "1:ab 2:c", "toggleIn c 1", "1:abc");
        row("toggleIn adds an unshown ref", "1:a 2:c", "toggleIn d 2", "1:a 2:cd");
        // Item 2 keeps c although the ref is shown: with no target item, nothing may be taken
        // away.
        row("toggleIn with unknown id", "1:a 2:c", "toggleIn c 9", "1:a 2:c");

        // addingItem
        row("addItem with no refs", "1:ab", "addItem - percent", "1:ab");
        // The repeat within the argument is dropped, and the ref leaves the item that showed it: a
        // moves from item 1 into the new one.
        row("addItem with a repeated ref", "1:ab", "addItem a,a percent", "1:b *:a");
        // Item 1 loses both refs and vanishes with its label, style and reset time. The new item
        // takes over none of these; it has the style given and nothing else.
        row("addItem takes all refs of an item", "1:ab[b=x]#bar! 2:c", "addItem a,b dots", "2:c *:ab#dots");
        row("addItem of unshown refs", "1:a~Work", "addItem c,d battery", "1:a~Work *:cd#battery");

        // removingItem
        row("removeItem", "1:a 2:b 3:c", "removeItem 2", "1:a 3:c");
        row("removeItem of the only item", "1:a", "removeItem 1", "");
        row("removeItem of an unknown id", "1:a", "removeItem 9", "1:a");

        // splittingItem
        row("split between two items", "3:e 1:abc[a=x][c=z]#bar!~Work 2:f", "split 1",
            "3:e 1:a[a=x]#bar!~Work *:b#bar!~Work *:c[c=z]#bar!~Work 2:f");
        // The first part keeps the old id and the second gets a new one. Having no label is a
        // setting like the others, so both parts carry the "~".
        row("split keeps no label", "1:ab~", "split 1", "1:a~ *:b~");
        row("split of a one-ref item", "1:a 2:bc", "split 1", "1:a 2:bc");
        row("split of an unknown id", "1:ab", "split 9", "1:ab");
        // The split gives "1:a *:b[b=x]". Merging keeps the first item's id and brings the label
        // back with its ref, so the start layout is restored.
        row("split then merge", "1:ab[b=x]", "split 1; merge", "1:ab[b=x]");

        // mergingAll
        row("merge nothing", "", "merge", "");
        row("merge one item", "1:ab[a=x]", "merge", "1:ab[a=x]");
        // Both items show b; the first one's label x stays and y is dropped. Just c is added from
        // item 2, together with its label z.
        row("merge keeps the first label of a ref", "1:ab[b=x]#bar 2:bc[b=y][c=z]", "merge", "1:abc[b=x][c=z]#bar");
        // Merging skips refs that are already there but does not tidy the first item: its two a
        // stay, the a of item 2 is skipped and b is appended.
        row("merge keeps the first item's repeats", "1:aa 2:ab", "merge", "1:aab");
        // "First" means position, not the lowest id: item 2 stands first, so its id and its reset
        // time survive, and the label Work of item 1 is lost.
        row("merge three with settings of the first", "2:c! 1:a~Work 3:d", "merge", "2:cad!");

        // removing(account:)
        row("remove an account", "1:ac[a=x][c=y] 2:b 3:", "removeAccount acc1", "1:c[c=y]");
        row("remove the other account", "1:ac[a=x][c=y] 2:b", "removeAccount acc2", "1:a[a=x] 2:b");
        // Items without refs are cleared out even when no ref belongs to the account.
        row("remove an unknown account drops empty items", "1:ab 2:", "removeAccount acc9", "1:ab");
        row("remove the only account", "1:ab 2:e", "removeAccount acc1", "");
    }

    void edits()
    {
        QFETCH(QString, start);
        QFETCH(QString, operations);
        QFETCH(QString, expected);
        MenuBarLayout initial = parseLayout(start);
        // Seven and "remaining" differ from a new layout's version and usual display value. An
        // operation that built its result from scratch, without copying these over, would be
        // noticed.
        initial.version = 7;
        initial.appearance.displayValue = MenuBarAppearance::DisplayValue::remaining;
        const MenuBarLayout before = initial;

        MenuBarLayout layout = initial;
        for (const QString &operation : operations.split(u';'))
            layout = apply(layout, operation.trimmed());

        QCOMPARE(describe(layout, initial), expected);
        // New items get distinct ids.
        QSet<QUuid> ids;
        // describe() prints each new id as "*", so two new items sharing an id would look right in
        // the text. The size of the set reveals them.
        for (const MenuBarItem &item : layout.items)
            ids.insert(item.id);
        QCOMPARE(ids.size(), layout.items.size());
        // Version and appearance never change, nor the layout edited.
        QCOMPARE(layout.version, qint64(7));
        QCOMPARE(layout.appearance, before.appearance);
        QCOMPARE(initial, before);
    }

    void unchangedResultsAreEqual_data()
    {
        QTest::addColumn<QString>("operation");
        // Each of these has nothing to do on the layout below: d is not shown, a and b already
        // are, item 2 has one ref and cannot be split, and 9 and acc9 do not exist.
        for (const char *op : {"removeRef d", "add a,b", "add -", "update 9 style bar", "toggleIn c 9",
                               "addItem - bar", "removeItem 9", "split 9", "split 2", "removeAccount acc9"})
            QTest::newRow(op) << QString::fromUtf8(op);
    }

    void unchangedResultsAreEqual()
    {
        QFETCH(QString, operation);
        const MenuBarLayout layout = parseLayout(QStringLiteral("1:ab[a=x] 2:c"));
        // Compares the layouts themselves, not their short forms, so version and appearance count
        // as well.
        QCOMPARE(apply(layout, operation), layout);
    }

    void containsAndIndex()
    {
        // Id 1 is given twice on purpose: indexOf() has to report position 0, not 2.
        const MenuBarLayout layout = parseLayout(QStringLiteral("1:ab 2:c 1:d"));
        QVERIFY(layout.contains(ref(u'c')));
        QVERIFY(!layout.contains(ref(u'f')));
        QVERIFY(!MenuBarLayout().contains(ref(u'a')));
        QCOMPARE(layout.indexOf(idFor(u'2')), std::optional<qsizetype>(1));
        QCOMPARE(layout.indexOf(idFor(u'1')), std::optional<qsizetype>(0));
        QCOMPARE(layout.indexOf(idFor(u'9')), std::nullopt);
    }

    void defaultRefs_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("claude, nothing known") << "claude" << QStringList{}
                                               << QStringList{"claude.session", "claude.weekly"};
        QTest::newRow("codex, nothing known") << "codex" << QStringList{} << QStringList{"codex.session", "codex.weekly"};
        QTest::newRow("console, nothing known") << "console" << QStringList{} << QStringList{"console.credits"};
        // Known metrics narrow the default pair: session is not available, so weekly remains
        // alone. Credits are not added beside it; the next row shows them used when neither
        // default is there.
        QTest::newRow("codex weekly and credits") << "codex" << QStringList{"codex.weekly", "codex.credits"}
                                                  << QStringList{"codex.weekly"};
        QTest::newRow("codex credits alone") << "codex" << QStringList{"codex.credits"} << QStringList{"codex.credits"};
        // The order comes from the defaults, not from the list of available metrics, which is
        // reversed here.
        QTest::newRow("claude in default order") << "claude"
                                                 << QStringList{"claude.extra", "claude.weekly", "claude.session"}
                                                 << QStringList{"claude.session", "claude.weekly"};
        // With neither session nor weekly at hand, the model window is chosen and the extra usage
        // is left out.
        QTest::newRow("claude with only a model window")
            << "claude" << QStringList{"claude.weekly.model:opus", "claude.extra"}
            << QStringList{"claude.weekly.model:opus"};
        QTest::newRow("console with credits") << "console" << QStringList{"console.spend", "console.credits"}
                                              << QStringList{"console.credits"};
    }

    void defaultRefs()
    {
        QFETCH(QString, provider);
        QFETCH(QStringList, available);
        QFETCH(QStringList, expected);
        QList<MetricID> metrics;
        for (const QString &m : available)
            metrics.append(MetricID(m));
        // The leading "::" is needed: QFETCH declares a local variable named provider, which hides
        // the function.
        const QList<MetricRef> result = MenuBarLayout::defaultRefs(::provider(provider), acc1, metrics);
        QStringList names;
        for (const MetricRef &r : result) {
            QCOMPARE(r.account, acc1);
            names.append(r.metric.rawValue);
        }
        QCOMPARE(names, expected);
    }

    void readyMadeLayouts()
    {
        const MenuBarLayout claude = MenuBarLayout::claudeDefault(acc1);
        QCOMPARE(claude.version, qint64(1));
        QCOMPARE(claude.appearance, MenuBarAppearance::defaultAppearance());
        QCOMPARE(describe(claude, {}), QStringLiteral("*:a *:b"));
        const MenuBarLayout again = MenuBarLayout::claudeDefault(acc1);
        QVERIFY(again.items[0].id != claude.items[0].id);
        QVERIFY(again.items[1].id != claude.items[1].id);
        // Equality includes the ids, and these are new on each call. Copying them over shows that
        // the two layouts differ in nothing else.
        MenuBarLayout sameIds = again;
        sameIds.items[0].id = claude.items[0].id;
        sameIds.items[1].id = claude.items[1].id;
        QCOMPARE(sameIds, claude);

        const MenuBarLayout sample = MenuBarLayout::sample(acc1, acc2);
        QCOMPARE(sample.version, qint64(1));
        QCOMPARE(sample.appearance, MenuBarAppearance::defaultAppearance());
        QCOMPARE(sample.items.size(), 2);
        // The opus window has no letter and would print as "?", so this item is checked field by
        // field instead of through describe().
        QCOMPARE(sample.items[0].refs,
                 (QList<MetricRef>{ref(u'a'), {acc1, MetricID(QStringLiteral("claude.weekly.model:opus"))}, ref(u'd')}));
        // Wrapping the second item in a layout of its own lets one short text check its ref,
        // style, reset time and automatic label.
        QCOMPARE(describe(MenuBarLayout({sample.items[1]}, {}), {}), QStringLiteral("*:b#bar!"));
        QCOMPARE(sample.items[0].style, MenuBarStyle::percent);
        QVERIFY(!sample.items[0].showsReset);
        QVERIFY(sample.items[0].label.isAutomatic());
        QVERIFY(sample.items[0].slotLabels.isEmpty());
        QVERIFY(MenuBarLayout::sample(acc1, acc2).items[0].id != sample.items[0].id);
    }
};

QTEST_GUILESS_MAIN(MenuBarLayoutEditingTest)
#include "tst_MenuBarLayoutEditing.moc"
