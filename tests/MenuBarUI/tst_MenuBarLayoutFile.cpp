// The menu-bar layout file: lenient decoding key by key, the written form
// and a golden "menubar-layout.json".
#include "MenuBarUI/MenuBarLayout.h"
#include "Persistence/JSONFileStore.h"
#include "TestEnvironment.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/Json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace MenuBarUI;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricRef;

namespace {

// Both ids are in upper case because that is how ids are written; an expected text with lower-case
// ids would not match.
const QString idA = QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
const QString idB = QStringLiteral("FFEEDDCC-BBAA-4998-8776-655443322110");

// Writes compact JSON of a layout, keys sorted, for messages and comparisons.
QByteArray compact(const MenuBarLayout &layout)
{
    return UsageCore::Json::compact(layout.toJson());
}

// Turns the single quotes of a row into double quotes and fills its
// placeholders: APPEARANCE (the default appearance), A
// and B (item ids), REF1/REF2/REF3 (ref objects).
QByteArray expand(QByteArray text)
{
    // The quotes have to be replaced last, since the texts put in for the placeholders contain
    // single quotes themselves. For the same reason a row cannot hold a real apostrophe: it would
    // turn into a double quote and break the JSON.
    text.replace("APPEARANCE",
                 "{'colorMode':{'mode':'usageLevel'},'displayValue':'used','showsPaceColors':true,"
                 "'showsProviderIcons':true,'showsTimeMarker':true}");
    text.replace("REF1", "{'account':'acc-1','metric':'claude.session'}");
    text.replace("REF2", "{'account':'acc-1','metric':'claude.weekly'}");
    text.replace("REF3", "{'account':'acc-2','metric':'codex.weekly'}");
    text.replace("ID_A", idA.toUtf8());
    text.replace("ID_B", idB.toUtf8());
    text.replace('\'', '"');
    return text;
}

QJsonValue parse(const QByteArray &text)
{
    QJsonParseError error;
    // The brackets let a bare value such as null or 1 through, which onlyANonObjectFails() needs:
    // "1" is read as "[1]" and its first element returned. Malformed text aborts, so a typing
    // error in a row is not taken for lenient decoding.
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text.constData());
    return document.array().first();
}

// An item object in its written form with the given fields.
QByteArray item(const QByteArray &id, const QByteArray &refs, const QByteArray &style = "percent",
                const QByteArray &label = "{'mode':'auto'}", const QByteArray &showsReset = "false",
                const QByteArray &slotLabels = {})
{
    // The label, refs and showsReset arguments are pasted in as JSON, while id and style are put
    // in quotes. Placeholders stay as they are until expand() runs over the finished text.
    QByteArray text = "{'id':'" + id + "','label':" + label + ",'refs':" + refs + ",'showsReset':" +
                      showsReset + ",'style':'" + style + "'";
    // The key is left out altogether when there are no slot labels, as in the written form; an
    // empty array would not compare equal.
    if (!slotLabels.isEmpty())
        text += ",'slotLabels':" + slotLabels;
    return text + "}";
}

// The default arguments are what an empty object decodes to, so layout("[]") is the expected
// result wherever a bad value falls back. The version is a text so that it can be pasted in
// unquoted.
QByteArray layout(const QByteArray &items, const QByteArray &appearance = "APPEARANCE",
                  const QByteArray &version = "1")
{
    return "{'appearance':" + appearance + ",'items':" + items + ",'version':" + version + "}";
}

} // namespace

// The tables feed JSON in and compare what is written again, which covers reading and writing
// together. The later tests look at what that cannot show: labels held just in memory, repeated
// ids, and the exact bytes on disk.
class MenuBarLayoutFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesLeniently_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected");

        // An item with one ref and default settings. Many rows below expect exactly this, which
        // shows that a bad field costs the item that field and nothing more.
        const QByteArray one = item("ID_A", "[REF1]");
        // Placeholders are filled in on both sides, so rows can use them in the data as well as in
        // the expected text.
        auto row = [](const char *name, const QByteArray &data, const QByteArray &expected) {
            QTest::newRow(name) << expand(data) << expand(expected);
        };

        // The layout object.
        row("empty object", "{}", layout("[]"));
        // A version other than the current one is carried along, neither refused nor reset to 1.
        // The three rows after it show that a text, a fraction or null does fall back to 1.
        row("version 7 kept", "{'version':7}", layout("[]", "APPEARANCE", "7"));
        row("version as text", "{'version':'7'}", layout("[]"));
        row("version fractional", "{'version':1.5}", layout("[]"));
        row("version null", "{'version':null}", layout("[]"));
        row("items not an array", "{'items':42}", layout("[]"));
        row("items null", "{'items':null}", layout("[]"));
        row("unknown keys ignored", "{'extra':true,'items':[" + one + "]}", layout("[" + one + "]"));

        // Items.
        row("bad items dropped one by one",
            "{'items':[" + one + ",42,{'refs':[REF2]},{'id':'not-a-uuid','refs':[REF2]}," +
                item("ID_B", "[REF3]") + "]}",
            layout("[" + one + "," + item("ID_B", "[REF3]") + "]"));
        // QUuid::fromString() would accept the braces, so reading ids has to be stricter than Qt's
        // own parser.
        row("id in braces refused", "{'items':[{'id':'{ID_A}','refs':[REF1]}]}", layout("[]"));
        row("id as a number refused", "{'items':[{'id':12,'refs':[REF1]}]}", layout("[]"));
        row("id in lower case read, written upper case",
            "{'items':[{'id':'0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3','refs':[REF1]}]}", layout("[" + one + "]"));
        // The first item wins, and nothing of the second is merged into it: both its ref and its
        // style are lost.
        row("second item with the same id dropped",
            "{'items':[" + one + "," + item("ID_A", "[REF3]", "bar") + "]}", layout("[" + one + "]"));
        // Reading keeps an item without refs, although the edit operations remove such items.
        row("item without refs kept", "{'items':[{'id':'ID_A'}]}", layout("[" + item("ID_A", "[]") + "]"));
        row("refs not an array", "{'items':[{'id':'ID_A','refs':'claude.session'}]}",
            layout("[" + item("ID_A", "[]") + "]"));
        // Between the two good refs stand five bad entries: an empty metric, a missing account, a
        // missing metric, a number as account and a bare number. They are dropped singly, and the
        // repeated REF1 stays because refs are not made unique.
        row("unreadable refs dropped, repeats kept",
            "{'items':[{'id':'ID_A','refs':[REF1,{'account':'acc-1','metric':''},{'metric':'claude.weekly'},"
            "{'account':'acc-1'},{'account':5,'metric':'x.y'},7,REF1]}]}",
            layout("[" + item("ID_A", "[REF1,REF1]") + "]"));

        // Styles.
        row("style iconBar", "{'items':[{'id':'ID_A','refs':[REF1],'style':'iconBar'}]}",
            layout("[" + item("ID_A", "[REF1]", "iconBar") + "]"));
        // Style words are compared with their case. This one and the unknown word below fall back
        // to percent, and the item is kept.
        row("style in other case", "{'items':[{'id':'ID_A','refs':[REF1],'style':'IconBar'}]}",
            layout("[" + one + "]"));
        row("style unknown word", "{'items':[{'id':'ID_A','refs':[REF1],'style':'sparkline'}]}",
            layout("[" + one + "]"));
        row("style number", "{'items':[{'id':'ID_A','refs':[REF1],'style':3}]}", layout("[" + one + "]"));
        row("style null", "{'items':[{'id':'ID_A','refs':[REF1],'style':null}]}", layout("[" + one + "]"));

        // Labels.
        const QByteArray customEmpty = item("ID_A", "[REF1]", "percent", "{'mode':'custom','text':''}");
        row("label custom without text", "{'items':[{'id':'ID_A','refs':[REF1],'label':{'mode':'custom'}}]}",
            layout("[" + customEmpty + "]"));
        row("label custom with a number text",
            "{'items':[{'id':'ID_A','refs':[REF1],'label':{'mode':'custom','text':5}}]}",
            layout("[" + customEmpty + "]"));
        // The blanks around the text are part of the label and have to survive reading and
        // writing.
        row("label custom kept",
            "{'items':[{'id':'ID_A','refs':[REF1],'label':{'mode':'custom','text':' Work '}}]}",
            layout("[" + item("ID_A", "[REF1]", "percent", "{'mode':'custom','text':' Work '}") + "]"));
        // The text is dropped here, since a label of mode none is written without one.
        row("label none", "{'items':[{'id':'ID_A','refs':[REF1],'label':{'mode':'none','text':'x'}}]}",
            layout("[" + item("ID_A", "[REF1]", "percent", "{'mode':'none'}") + "]"));
        row("label auto", "{'items':[{'id':'ID_A','refs':[REF1],'label':{'mode':'auto'}}]}",
            layout("[" + one + "]"));
        row("label other mode", "{'items':[{'id':'ID_A','refs':[REF1],'label':{'mode':'None'}}]}",
            layout("[" + one + "]"));
        // A text without a mode is not enough for a custom label; the automatic one is used.
        row("label only text", "{'items':[{'id':'ID_A','refs':[REF1],'label':{'text':'x'}}]}",
            layout("[" + one + "]"));
        row("label as a text", "{'items':[{'id':'ID_A','refs':[REF1],'label':'none'}]}",
            layout("[" + one + "]"));
        row("label mode a number", "{'items':[{'id':'ID_A','refs':[REF1],'label':{'mode':1}}]}",
            layout("[" + one + "]"));

        // showsReset.
        row("showsReset true", "{'items':[{'id':'ID_A','refs':[REF1],'showsReset':true}]}",
            layout("[" + item("ID_A", "[REF1]", "percent", "{'mode':'auto'}", "true") + "]"));
        // Numbers do not count as booleans, so 1 is treated like a missing value and gives false.
        row("showsReset as a number", "{'items':[{'id':'ID_A','refs':[REF1],'showsReset':1}]}",
            layout("[" + one + "]"));

        // Slot labels.
        row("slot label kept",
            "{'items':[{'id':'ID_A','refs':[REF1,REF2],'slotLabels':[{'ref':REF2,'text':'W'}]}]}",
            layout("[" + item("ID_A", "[REF1,REF2]", "percent", "{'mode':'auto'}", "false",
                              "[{'ref':REF2,'text':'W'}]") +
                   "]"));
        // Here the later entry wins, while for items with the same id the first one does.
        row("later slot label for the same ref wins",
            "{'items':[{'id':'ID_A','refs':[REF1],'slotLabels':[{'ref':REF1,'text':'x'},{'ref':REF1,'text':'y'}]}]}",
            layout("[" + item("ID_A", "[REF1]", "percent", "{'mode':'auto'}", "false",
                              "[{'ref':REF1,'text':'y'}]") +
                   "]"));
        row("slot label of an unshown ref not written",
            "{'items':[{'id':'ID_A','refs':[REF1],'slotLabels':[{'ref':REF3,'text':'x'}]}]}",
            layout("[" + one + "]"));
        // Labels are written by going through the refs, not through the stored labels. REF1 is
        // there twice, so its one label comes out twice. Reading that back gives a single label
        // again, which keeps the written form stable. An empty text is still a label and is not
        // left out.
        row("slot label of a repeated ref written twice",
            "{'items':[{'id':'ID_A','refs':[REF1,REF1],'slotLabels':[{'ref':REF1,'text':''}]}]}",
            layout("[" + item("ID_A", "[REF1,REF1]", "percent", "{'mode':'auto'}", "false",
                              "[{'ref':REF1,'text':''},{'ref':REF1,'text':''}]") +
                   "]"));
        // Just the last entry has both a readable ref and a text. The others fail on an empty
        // metric, a missing text, a missing ref, a number as text, and not being an object.
        row("unreadable slot labels dropped",
            "{'items':[{'id':'ID_A','refs':[REF1,REF2],'slotLabels':[{'ref':{'account':'acc-1','metric':''},'text':'a'},"
            "{'ref':REF1},{'text':'b'},{'ref':REF1,'text':3},'x',{'ref':REF2,'text':'ok'}]}]}",
            layout("[" + item("ID_A", "[REF1,REF2]", "percent", "{'mode':'auto'}", "false",
                              "[{'ref':REF2,'text':'ok'}]") +
                   "]"));
        row("slotLabels not an array", "{'items':[{'id':'ID_A','refs':[REF1],'slotLabels':{'ref':REF1}}]}",
            layout("[" + one + "]"));

        // Appearance.
        row("appearance not an object", "{'appearance':'dark'}", layout("[]"));
        row("appearance empty", "{'appearance':{}}", layout("[]"));
        // Each value differs from its default, so a key that was not read would show.
        row("appearance all set",
            "{'appearance':{'colorMode':{'mode':'monochrome'},'displayValue':'remaining','showsPaceColors':false,"
            "'showsProviderIcons':false,'showsTimeMarker':false}}",
            layout("[]", "{'colorMode':{'mode':'monochrome'},'displayValue':'remaining','showsPaceColors':false,"
                         "'showsProviderIcons':false,'showsTimeMarker':false}"));
        // Custom mode without a colour falls back to white and stays custom.
        row("custom colour without hex", "{'appearance':{'colorMode':{'mode':'custom'}}}",
            layout("[]", "{'colorMode':{'hex':'#FFFFFF','mode':'custom'},'displayValue':'used',"
                         "'showsPaceColors':true,'showsProviderIcons':true,'showsTimeMarker':true}"));
        // The colour is not checked on reading, so code that uses it must expect a text that is no
        // colour.
        row("custom colour hex carried unchecked", "{'appearance':{'colorMode':{'mode':'custom','hex':'zz'}}}",
            layout("[]", "{'colorMode':{'hex':'zz','mode':'custom'},'displayValue':'used',"
                         "'showsPaceColors':true,'showsProviderIcons':true,'showsTimeMarker':true}"));
        row("colour mode other word", "{'appearance':{'colorMode':{'mode':'rainbow'}}}", layout("[]"));
        row("colour mode as a text", "{'appearance':{'colorMode':'monochrome'}}", layout("[]"));
        // The colour alone does not select custom mode; it is dropped and the usage-level colours
        // apply.
        row("colour mode without mode", "{'appearance':{'colorMode':{'hex':'#000000'}}}", layout("[]"));
        // A bad value falls back by itself: displayValue becomes used, while showsTimeMarker
        // beside it is still read as false.
        row("display value other text, rest read",
            "{'appearance':{'displayValue':'Remaining','showsTimeMarker':false}}",
            layout("[]", "{'colorMode':{'mode':'usageLevel'},'displayValue':'used','showsPaceColors':true,"
                         "'showsProviderIcons':true,'showsTimeMarker':false}"));
        // Neither 0 nor null turns a setting off; both stay at their default, true.
        row("appearance booleans as numbers", "{'appearance':{'showsPaceColors':0,'showsProviderIcons':null}}",
            layout("[]"));
    }

    void decodesLeniently()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        const MenuBarLayout decoded = MenuBarLayout::fromJson(parse(data));
        const QByteArray written = compact(decoded);
        // The expected text goes through the same parser and writer, so its spacing and key order
        // do not matter, just its content.
        QCOMPARE(written, UsageCore::Json::compact(parse(expected)));
        // What was written reads back and is written again unchanged.
        QCOMPARE(compact(MenuBarLayout::fromJson(parse(written))), written);
    }

    void onlyANonObjectFails_data()
    {
        // These rows do not pass through expand(), so the text value needs real double quotes.
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("text") << QByteArray("\"layout\"");
        QTest::newRow("number") << QByteArray("1");
        QTest::newRow("boolean") << QByteArray("true");
    }

    // Bad content inside an object is repaired, but something that is no object at all throws, so
    // the caller can tell an unusable file from one with gaps.
    void onlyANonObjectFails()
    {
        QFETCH(QByteArray, data);
        QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, MenuBarLayout::fromJson(parse(data)));
    }

    // A label for a ref the item does not show is kept while the layout is in memory, and toJson()
    // leaves it out. A layout may therefore differ from its saved copy in this one point.
    void slotLabelOfUnshownRefSurvivesUntilSaved()
    {
        const MenuBarLayout decoded = MenuBarLayout::fromJson(
            parse(expand("{'items':[{'id':'ID_A','refs':[REF1],'slotLabels':[{'ref':REF3,'text':'x'}]}]}")));
        QCOMPARE(decoded.items.size(), 1);
        const MetricRef unshown{AccountID(QStringLiteral("acc-2")), MetricID::codexWeekly()};
        QCOMPARE(decoded.items[0].slotLabels.value(unshown), QStringLiteral("x"));
        QVERIFY(!decoded.items[0].toJson().contains(QStringLiteral("slotLabels")));
    }

    void duplicateIdsShowAndEditTheSameItem()
    {
        // Read from a file: only the first item of an id survives.
        const MenuBarLayout decoded = MenuBarLayout::fromJson(parse(expand(
            "{'items':[" + item("ID_A", "[REF1]") + "," + item("ID_B", "[REF2]") + "," +
            item("ID_A", "[REF3]", "bar") + "]}")));
        // Three items go in with the ids A, B, A. The third is dropped whole, so its ref is not
        // found anywhere in the layout.
        QCOMPARE(decoded.items.size(), 2);
        QCOMPARE(decoded.items[0].refs.size(), 1);
        QCOMPARE(decoded.items[0].refs[0].metric, MetricID::claudeSession());
        QVERIFY(!decoded.contains({AccountID(QStringLiteral("acc-2")), MetricID::codexWeekly()}));

        // Built in memory: the shown item of an id is the one edits change.
        MenuBarItem first = decoded.items[0];
        // A copy has the same id, which is what makes it a twin; other refs and another style tell
        // the two apart afterwards.
        MenuBarItem twin = first;
        twin.refs = {{AccountID(QStringLiteral("acc-2")), MetricID::codexWeekly()}};
        twin.style = MenuBarStyle::bar;
        // Unlike reading from JSON, the constructor does not drop the repeated id. The layout
        // really holds three items, and shownItems() has to leave out the third.
        const MenuBarLayout doubled({first, decoded.items[1], twin}, {});
        const QList<MenuBarItem> shown = doubled.shownItems();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], first);
        QCOMPARE(shown[1], decoded.items[1]);

        // The edit has to hit the item at position 0, the one that is shown. The twin at position
        // 2 keeps its bar style, which proves that it was not touched.
        const MenuBarLayout edited =
            doubled.updatingItem(first.id, [](MenuBarItem &item) { item.style = MenuBarStyle::dots; });
        QCOMPARE(edited.shownItems()[0].style, MenuBarStyle::dots);
        QCOMPARE(edited.items[2].style, MenuBarStyle::bar);
        QCOMPARE(doubled.indexOf(first.id), std::optional<qsizetype>(0));
        // Removing by id leaves no hidden twin behind to surface later.
        QCOMPARE(doubled.removingItem(first.id).items, QList<MenuBarItem>{decoded.items[1]});
    }

    void allRefsKeepsFirstOccurrence()
    {
        const AccountID acc(QStringLiteral("acc"));
        const MetricRef a{acc, MetricID::claudeSession()}, b{acc, MetricID::claudeWeekly()},
            c{acc, MetricID::claudeExtra()};
        // The two items overlap in b, which has to appear once in the result, at its place from
        // the first item: a, b, c. The single item below shows that repeats within one item are
        // dropped too.
        MenuBarItem one{MenuBarItem::newId(), {a, b}, MenuBarStyle::percent, {}, false, {}};
        MenuBarItem two{MenuBarItem::newId(), {b, c}, MenuBarStyle::percent, {}, false, {}};
        QCOMPARE(MenuBarLayout({one, two}, {}).allRefs(), (QList<MetricRef>{a, b, c}));
        MenuBarItem twice{MenuBarItem::newId(), {a, a}, MenuBarStyle::percent, {}, false, {}};
        QCOMPARE(MenuBarLayout({twice}, {}).allRefs(), QList<MetricRef>{a});
        QCOMPARE(MenuBarLayout().allRefs(), QList<MetricRef>{});
    }

    void stylesAndDisplayValues()
    {
        QCOMPARE(MenuBarStyles::allCases(),
                 (QList<MenuBarStyle>{MenuBarStyle::percent, MenuBarStyle::bar, MenuBarStyle::battery,
                                      MenuBarStyle::iconBar, MenuBarStyle::compact, MenuBarStyle::concentric,
                                      MenuBarStyle::dots}));
        // These words are stored in the layout file, so changing one would make saved styles fall
        // back to percent. The list runs parallel to the names below and to allCases(), and all
        // three must keep the same order.
        const QStringList raw{"percent", "bar", "battery", "iconBar", "compact", "concentric", "dots"};
        const QStringList names{"Percentage", "Bar and Percentage", "Battery", "Logo and Bars",
                                "Compact Numbers", "Concentric Rings", "Dots"};
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const MenuBarStyle style = MenuBarStyles::allCases()[i];
            QCOMPARE(MenuBarStyles::rawValue(style), raw[i]);
            QCOMPARE(MenuBarStyles::fromRawValue(raw[i]), std::optional<MenuBarStyle>(style));
            QCOMPARE(MenuBarStyles::displayName(style), names[i]);
        }
        // Raw values are matched with their case: "Percent" is not "percent", and the result is
        // empty instead of a default. Falling back is the business of the JSON reading.
        QCOMPARE(MenuBarStyles::fromRawValue(u"Percent"), std::nullopt);
        QCOMPARE(MenuBarAppearance::displayValueFromRaw(u"remaining"),
                 std::optional(MenuBarAppearance::DisplayValue::remaining));
        QCOMPARE(MenuBarAppearance::displayValueFromRaw(u"Used"), std::nullopt);
        QCOMPARE(MenuBarAppearance::allDisplayValues().size(), 2);
    }

    void newLayoutHasCurrentVersion()
    {
        // The constructor takes no version and fills in the current one.
        QCOMPARE(MenuBarLayout({}, {}).version, qint64(1));
        QCOMPARE(MenuBarLayout::currentVersion, qint64(1));
    }

    void goldenFile()
    {
        const AccountID claude(QStringLiteral("3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"));
        const AccountID codex(QStringLiteral("c0dec0de-1111-4222-8333-444455556666"));
        const MetricRef session{claude, MetricID::claudeSession()};
        const MetricRef opus{claude, MetricID::claudeOpusWeekly()};
        const MetricRef codexWeekly{codex, MetricID::codexWeekly()};
        const MetricRef weekly{claude, MetricID::claudeWeekly()};

        // Ids and accounts are fixed texts here, not new ones, because the file is compared byte
        // by byte and has to come out the same in each run.
        MenuBarItem first{*MenuBarItem::parseId(idA), {session, opus, codexWeekly}, MenuBarStyle::percent,
                          LabelMode::automatic(), false, {}};
        first.slotLabels.insert(opus, QStringLiteral("Opus"));
        // The item does not show this ref, so its label must be missing from the file. It is also
        // the one difference to expect after loading.
        first.slotLabels.insert(weekly, QStringLiteral("not shown, not written"));
        // The slash and the double quotes in the label put the escaping of the writer to the test.
        MenuBarItem second{*MenuBarItem::parseId(idB), {weekly}, MenuBarStyle::bar,
                           LabelMode::custom(QStringLiteral("Work / \"main\"")), true, {}};
        MenuBarAppearance appearance;
        appearance.colorMode = ColorMode::custom(QStringLiteral("#3A7BD5"));
        appearance.displayValue = MenuBarAppearance::DisplayValue::remaining;
        appearance.showsPaceColors = false;
        const MenuBarLayout layout({first, second}, appearance);

        const auto store = Persistence::JSONFileStore::named(QStringLiteral("menubar-layout.json"), 1);
        store.save(layout);
        QFile file(store.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Raw bytes are compared here, so indentation, key order and escaping count, unlike in the
        // tables above, where both sides are written by the same code.
        const QByteArray written = file.readAll();
        QCOMPARE(written, TestEnvironment::readFixture(QStringLiteral("MenuBarUI/menubar-layout.json")));

        // Read back: equal, apart from the label the item does not show.
        MenuBarLayout expected = layout;
        // Without this removal the comparison would fail, as equality takes in labels of refs that
        // are not shown.
        expected.items[0].slotLabels.remove(weekly);
        QCOMPARE(store.load<MenuBarLayout>(), std::optional<MenuBarLayout>(expected));
    }
};

QTEST_GUILESS_MAIN(MenuBarLayoutFileTest)
#include "tst_MenuBarLayoutFile.moc"
