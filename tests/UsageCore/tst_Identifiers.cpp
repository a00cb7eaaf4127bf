// Provider, account, source and metric identifiers: slugs, splitting,
// well-formedness, ordering, hashing and their JSON forms.
#include "UsageCore/AccountID.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/SourceID.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <QUuid>

#include <algorithm>

using namespace UsageCore;

// Registers the optional as a meta type so it can be the type of the qualifier column in
// splitting_data(). The macro specializes a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Turns one JSON literal into a value by parsing it as a one-element array and taking element 0:
// "5" becomes "[5]" and yields the number 5. Pass exactly one value; "1,2" would also parse and
// yield just the 1.
QJsonValue parse(const char *json)
{
    // Wrap so that bare scalars parse too.
    const QByteArray wrapped = QByteArray("[") + json + "]";
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // Bad text here is a mistake in a test row, so the run is aborted instead of letting the row
    // pass as a refused decode.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json);
    return doc.array().at(0);
}

} // namespace

// QtTest pairs slots by name: slug_data() fills a table and slug() runs once for each of its rows,
// so the two names must change together. The class has no fields, so the slots do not depend on
// each other's order.
class IdentifiersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Walks allCases() once, gathers the four strings of each provider and compares them as whole
    // lists. A new, removed or reordered provider therefore fails here until the expected lists
    // are updated.
    void providerRawValuesAndNames()
    {
        const QList<ProviderID> all = ProviderID::allCases();
        // Checked before indexing: a failed QCOMPARE leaves the slot, so the accesses to elements
        // 0 to 2 below stay in range.
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0], ProviderID::claude);
        QCOMPARE(all[1], ProviderID::codex);
        QCOMPARE(all[2], ProviderID::console);
        QStringList raws, names, services, headings;
        for (ProviderID p : all) {
            raws << p.rawValue();
            names << p.displayName();
            services << p.serviceName();
            headings << p.headingName();
            // Each raw value must lead back to the provider it came from, which also means that no
            // two providers share one.
            QCOMPARE(ProviderID::fromRawValue(p.rawValue()), std::optional<ProviderID>(p));
        }
        QCOMPARE(raws, QStringList({"claude", "codex", "console"}));
        QCOMPARE(names, QStringList({"Claude", "Codex", "Claude API"}));
        // The service name differs from the display name for codex alone: "Codex" is displayed,
        // "ChatGPT" is the service, and the heading joins the two with a middle dot.
        QCOMPARE(services, QStringList({"Claude", "ChatGPT", "Claude API"}));
        QCOMPARE(headings, QStringList({"Claude", "ChatGPT \u00B7 Codex", "Claude API"}));
        // Lookup is exact. A capital letter, empty text or a trailing space gives nullopt; nothing
        // is trimmed or folded first.
        QCOMPARE(ProviderID::fromRawValue(u"Claude"), std::nullopt);
        QCOMPARE(ProviderID::fromRawValue(u""), std::nullopt);
        QCOMPARE(ProviderID::fromRawValue(u"claude "), std::nullopt);

        QHash<ProviderID, int> counts;
        counts[ProviderID::codex] = 2;
        QCOMPARE(counts.value(ProviderID::codex), 2);
        // The second check shows that different providers stay different keys, which a lookup of
        // codex alone would not prove.
        QVERIFY(!counts.contains(ProviderID::claude));
    }

    // Together the rows fix the slug rule: letters are lower-cased and stripped of accents, each
    // run of other characters becomes one dash, dashes at the ends are dropped, and an empty
    // result becomes "unknown". In "Claude Opus 4.1" the two spaces and the dot each turn into a
    // dash.
    void slug_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::newRow("model name") << "Claude Opus 4.1" << "claude-opus-4-1";
        QTest::newRow("underscore stays") << "my_model" << "my_model";
        QTest::newRow("dashes at both ends") << "-a-" << "a";
        // When nothing usable is left the slug is "unknown", not empty. An empty slug would make
        // the builders produce text such as "claude.limit:", which splitting_data() lists as
        // ill-formed.
        QTest::newRow("empty") << "" << "unknown";
        QTest::newRow("only dashes") << "---" << "unknown";
        QTest::newRow("only spaces and punctuation") << " .:! " << "unknown";
        // The space and "(" form one run and give a single dash, while ")" would leave a dash at
        // the end, which is dropped.
        QTest::newRow("parentheses") << "Weekly (Opus)" << "weekly-opus";
        QTest::newRow("run of separators") << "a . : - b" << "a-b";
        QTest::newRow("accent folded") << "Caf\u00C9" << "cafe";
        // A combining accent has to vanish without acting as a separator, or this row would give
        // "re-sume". It must end up like text that uses precomposed letters, as in the row above.
        QTest::newRow("decomposed accent") << "re\u0301sume\u0301" << "resume";
        // Sharp s has no Unicode decomposition into plain letters, so it counts as a separator.
        // The ligature and the full-width letters in the next rows do have compatibility
        // decompositions and become ordinary letters.
        QTest::newRow("sharp s kept out") << "Stra\u00DFe" << "stra-e";
        QTest::newRow("ligature decomposed") << "\uFB01ne" << "fine";
        QTest::newRow("full-width letters") << "\uFF21\uFF22" << "ab";
        QTest::newRow("digits") << "GPT-5 codex" << "gpt-5-codex";
        QTest::newRow("non-latin only") << "\u65E5\u672C" << "unknown";
        // The emoji takes two UTF-16 units in a QString but still yields one dash, because both
        // units belong to the same run.
        QTest::newRow("emoji between") << "a\U0001F600b" << "a-b";
        // Underscores count as slug characters, so unlike dashes they are kept at the ends.
        QTest::newRow("underscores at ends") << "_x_" << "_x_";
    }

    void slug()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(MetricID::slug(name), slug);
        // Stable: the slug of a slug is itself.
        QCOMPARE(MetricID::slug(slug), slug);
    }

    // A built identifier is a base, a colon and the slug of the given name. The base functions
    // return the part without the colon, the same form that base() yields after splitting.
    void builders()
    {
        QCOMPARE(MetricID::claudeLimit(u"Weekly (Opus)").rawValue, QStringLiteral("claude.limit:weekly-opus"));
        QCOMPARE(MetricID::codexLimit(u"").rawValue, QStringLiteral("codex.limit:unknown"));
        QCOMPARE(MetricID::claudeWeeklyModel(u"Sonnet 4.5").rawValue,
                 QStringLiteral("claude.weekly.model:sonnet-4-5"));
        // The same text that claudeWeeklyModel() would give for "Opus", since the slug of that
        // name is "opus"; both routes must lead to one identifier.
        QCOMPARE(MetricID::claudeOpusWeekly().rawValue, QStringLiteral("claude.weekly.model:opus"));
        QCOMPARE(MetricID::claudeSonnetWeekly().rawValue, QStringLiteral("claude.weekly.model:sonnet"));
        QCOMPARE(MetricID::claudeWeeklyModelBase(), QStringLiteral("claude.weekly.model"));
        QCOMPARE(MetricID::claudeLimitBase(), QStringLiteral("claude.limit"));
        QCOMPARE(MetricID::codexLimitBase(), QStringLiteral("codex.limit"));
    }

    // The expected strings are written out instead of being taken from the code, so a changed
    // identifier fails here even if it is still well-formed.
    void fixedAndBuiltIdentifiersAreWellFormed()
    {
        const QList<std::pair<MetricID, QString>> fixed = {
            {MetricID::claudeSession(), "claude.session"},   {MetricID::claudeWeekly(), "claude.weekly"},
            {MetricID::claudeExtra(), "claude.extra"},       {MetricID::codexSession(), "codex.session"},
            {MetricID::codexWeekly(), "codex.weekly"},       {MetricID::codexCredits(), "codex.credits"},
            {MetricID::consoleCredits(), "console.credits"}, {MetricID::consoleSpend(), "console.spend"},
        };
        for (const auto &[id, raw] : fixed) {
            QCOMPARE(id.rawValue, raw);
            QVERIFY2(id.isWellFormed(), qPrintable(raw));
        }
        // Names holding characters that an identifier may not contain, or nothing at all. Slugging
        // must neutralize them: "a:b.c" becomes "a-b-c", so claudeLimit() gives
        // "claude.limit:a-b-c" with a single colon.
        for (const QString &name : {QString(), QStringLiteral("Opus 4"), QStringLiteral("-"),
                                   QStringLiteral("\u00C9t\u00E9 \u65E5"), QStringLiteral("a:b.c")}) {
            QVERIFY(MetricID::claudeWeeklyModel(name).isWellFormed());
            QVERIFY(MetricID::claudeLimit(name).isWellFormed());
            QVERIFY(MetricID::codexLimit(name).isWellFormed());
        }
    }

    // Splitting and well-formedness are separate questions: ill-formed text is still split, at its
    // first colon. To be well-formed, the base needs at least two dot-separated, non-empty pieces
    // of lower-case letters; a qualifier, if there is a colon, must be non-empty and use
    // lower-case letters, digits, "_" or "-".
    void splitting_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("base");
        QTest::addColumn<std::optional<QString>>("qualifier");
        QTest::addColumn<QString>("provider"); // empty: none
        QTest::addColumn<bool>("wellFormed");

        const std::optional<QString> none;
        QTest::newRow("model window") << "claude.weekly.model:opus" << "claude.weekly.model"
                                      << std::optional<QString>("opus") << "claude" << true;
        // An empty qualifier is reported as none, so base() and qualifier() give the same answers
        // as for "claude.limit" in the next row. Only isWellFormed() tells the two apart.
        QTest::newRow("colon without qualifier") << "claude.limit:" << "claude.limit" << none << "claude" << false;
        QTest::newRow("base alone") << "claude.limit" << "claude.limit" << none << "claude" << true;
        // Later colons stay in the qualifier, giving "a" and "b:c".
        QTest::newRow("two colons") << "a:b:c" << "a" << std::optional<QString>("b:c") << "" << false;
        QTest::newRow("capital provider") << "Claude.session" << "Claude.session" << none << "" << false;
        QTest::newRow("empty piece") << "claude..weekly" << "claude..weekly" << none << "claude" << false;
        QTest::newRow("dot in qualifier") << "claude.session:x.y" << "claude.session"
                                          << std::optional<QString>("x.y") << "claude" << false;
        // A provider is recognized only when a dot follows its name in the base, so a known name
        // standing alone yields none.
        QTest::newRow("bare provider") << "claude" << "claude" << none << "" << false;
        // Being well-formed does not require a known provider: provider() is empty here and the
        // identifier is still accepted.
        QTest::newRow("unknown provider") << "acme.quota:daily-tokens" << "acme.quota"
                                          << std::optional<QString>("daily-tokens") << "" << true;
        QTest::newRow("qualifier characters") << "codex.limit:a_b-9" << "codex.limit"
                                              << std::optional<QString>("a_b-9") << "codex" << true;
        QTest::newRow("capital in qualifier") << "codex.limit:A" << "codex.limit"
                                              << std::optional<QString>("A") << "codex" << false;
        // Digits are fine in a qualifier, as "a_b-9" above shows, but not in the base. The next
        // two rows say the same of the underscore and the dash.
        QTest::newRow("digit in base") << "codex.limit2" << "codex.limit2" << none << "codex" << false;
        QTest::newRow("underscore in base") << "codex.my_limit" << "codex.my_limit" << none << "codex" << false;
        QTest::newRow("dash in base") << "codex.my-limit" << "codex.my-limit" << none << "codex" << false;
        QTest::newRow("trailing dot") << "claude." << "claude." << none << "claude" << false;
        QTest::newRow("leading dot") << ".session" << ".session" << none << "" << false;
        QTest::newRow("empty") << "" << "" << none << "" << false;
        QTest::newRow("only colon") << ":" << "" << none << "" << false;
        QTest::newRow("console") << "console.spend" << "console.spend" << none << "console" << true;
        QTest::newRow("three pieces") << "a.b.c" << "a.b.c" << none << "" << true;
        // The provider is sought in the base alone. The dot after the colon does not count, so
        // this behaves like the bare provider.
        QTest::newRow("dot after colon only") << "claude:x.y" << "claude" << std::optional<QString>("x.y")
                                              << "" << false;
        QTest::newRow("space in qualifier") << "claude.limit:a b" << "claude.limit"
                                            << std::optional<QString>("a b") << "claude" << false;
    }

    // The constructor takes any text without checking it, and description() must return that text
    // unchanged even when it is ill-formed.
    void splitting()
    {
        QFETCH(QString, raw);
        QFETCH(QString, base);
        QFETCH(std::optional<QString>, qualifier);
        QFETCH(QString, provider);
        QFETCH(bool, wellFormed);
        const MetricID id(raw);
        QCOMPARE(id.base(), base);
        QCOMPARE(id.qualifier(), qualifier);
        const std::optional<ProviderID> p = id.provider();
        // A missing provider is turned into a null QString, which compares equal to the empty
        // string that the table uses for "none".
        QCOMPARE(p ? p->rawValue() : QString(), provider);
        QCOMPARE(id.isWellFormed(), wellFormed);
        QCOMPARE(id.description(), raw);
    }

    // Identifiers sort by their text, so claude.extra comes first and codex.weekly last ("cl"
    // sorts before "co"). The rest of the slot checks that equality and hashing go by content.
    void orderingAndHashing()
    {
        QList<MetricID> ids = {MetricID(QStringLiteral("claude.session")), MetricID(QStringLiteral("claude.extra")),
                               MetricID(QStringLiteral("codex.weekly")), MetricID(QStringLiteral("claude.weekly"))};
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids.first().rawValue, QStringLiteral("claude.extra"));
        QCOMPARE(ids.last().rawValue, QStringLiteral("codex.weekly"));

        const AccountID account(QStringLiteral("acc"));
        const MetricRef a{account, MetricID::claudeSession()};
        // Built from separate strings to show that a reference equals another by value and not by
        // sharing data with it.
        const MetricRef b{AccountID(QStringLiteral("acc")), MetricID(QStringLiteral("claude.session"))};
        const MetricRef c{account, MetricID::claudeWeekly()};
        QCOMPARE(a, b);
        // Equal references must hash alike, or the set below could keep both a and b and hold
        // three entries instead of two.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != c);
        QSet<MetricRef> refs{a, b, c};
        QCOMPARE(refs.size(), 2);

        QHash<MetricID, int> byMetric;
        byMetric.insert(MetricID::claudeSession(), 1);
        QCOMPARE(byMetric.value(MetricID(QStringLiteral("claude.session"))), 1);
        QHash<AccountID, int> byAccount;
        byAccount.insert(account, 3);
        QCOMPARE(byAccount.value(AccountID(QStringLiteral("acc"))), 3);
    }

    void accountAndSourceIdentifiers()
    {
        // Given in capitals and braces; the account's raw value must be the bare lower-case form.
        const QUuid uuid = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
        QCOMPARE(AccountID(uuid).rawValue, QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
        const AccountID fresh = AccountID::generate();
        // 32 hexadecimal digits and 4 dashes, the length of a UUID without braces.
        QCOMPARE(fresh.rawValue.size(), 36);
        QCOMPARE(fresh.rawValue, fresh.rawValue.toLower());
        QVERIFY(fresh != AccountID::generate());
        // An AccountID built from text need not be a UUID; the text is kept as it is.
        QCOMPARE(AccountID(QStringLiteral("any text")).description(), QStringLiteral("any text"));
        QCOMPARE(SourceID::sample().rawValue, QStringLiteral("sample"));
        QCOMPARE(SourceID(QStringLiteral("codex.whamUsage")).description(), QStringLiteral("codex.whamUsage"));
    }

    // The types differ in strictness: a provider must be a known raw value, an account may be any
    // string, even an empty one, and a metric may be any string but an empty one. Numbers,
    // booleans, null and objects are refused wherever a row tries them.
    void identifierJson_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("raw"); // the decoded raw value; empty when decoding fails
        QTest::addColumn<QString>("error"); // expected description, "*" for any

        QTest::newRow("provider") << "provider" << "\"codex\"" << "codex" << "";
        QTest::newRow("provider console") << "provider" << "\"console\"" << "console" << "";
        QTest::newRow("provider capital") << "provider" << "\"Claude\"" << "" << "*";
        QTest::newRow("provider empty") << "provider" << "\"\"" << "" << "*";
        QTest::newRow("provider number") << "provider" << "1" << "" << "*";
        QTest::newRow("provider null") << "provider" << "null" << "" << "*";
        QTest::newRow("account any text") << "account" << "\"not a uuid\"" << "not a uuid" << "";
        // Decodes successfully to an empty string. The raw column looks the same as in a failing
        // row, so the error column alone decides which outcome is expected.
        QTest::newRow("account empty") << "account" << "\"\"" << "" << "";
        QTest::newRow("account number") << "account" << "5" << "" << "*";
        QTest::newRow("source") << "source" << "\"claude.oauthUsage\"" << "claude.oauthUsage" << "";
        QTest::newRow("source bool") << "source" << "true" << "" << "*";
        // Decoding does not apply isWellFormed(), so an identifier in an unexpected shape survives
        // being read and written back.
        QTest::newRow("metric ill-formed kept") << "metric" << "\"Not Well:Formed:\"" << "Not Well:Formed:" << "";
        QTest::newRow("metric empty") << "metric" << "\"\"" << "" << "Empty MetricID";
        QTest::newRow("metric object") << "metric" << "{}" << "" << "*";
    }

    // Each row either decodes, matches the raw value and encodes back to the same JSON, or throws
    // a DecodingError. Another exception type is not caught here and would escape the slot.
    void identifierJson()
    {
        QFETCH(QString, type);
        QFETCH(QString, json);
        QFETCH(QString, raw);
        QFETCH(QString, error);
        const QJsonValue value = parse(json.toUtf8().constData());
        try {
            QString decoded;
            QJsonValue encoded;
            if (type == u"provider") {
                const ProviderID p = ProviderID::fromJson(value);
                decoded = p.rawValue();
                encoded = p.toJson();
            } else if (type == u"account") {
                const AccountID a = AccountID::fromJson(value);
                decoded = a.rawValue;
                encoded = a.toJson();
            } else if (type == u"source") {
                const SourceID s = SourceID::fromJson(value);
                decoded = s.rawValue;
                encoded = s.toJson();
            } else {
                // Every type name not matched above is treated as a metric, so rows for a further
                // type need their own branch.
                const MetricID m = MetricID::fromJson(value);
                decoded = m.rawValue;
                encoded = m.toJson();
            }
            // Reached only when nothing was thrown, so a row that expects an error fails here.
            QVERIFY2(error.isEmpty(), "decoding should have failed");
            QCOMPARE(decoded, raw);
            QCOMPARE(encoded, value); // written back as the same bare string
        } catch (const DecodingError &e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.description()));
            if (error != u"*")
                QCOMPARE(e.description(), error);
        }
    }

    // Rows marked ok must all describe account "a1" and metric "claude.session", because
    // metricRefJson() compares each success with that one pair.
    void metricRefJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("both") << R"({"account":"a1","metric":"claude.session"})" << true;
        QTest::newRow("extra member ignored") << R"({"account":"a1","metric":"claude.session","x":1})" << true;
        QTest::newRow("missing account") << R"({"metric":"claude.session"})" << false;
        QTest::newRow("missing metric") << R"({"account":"a1"})" << false;
        QTest::newRow("empty metric") << R"({"account":"a1","metric":""})" << false;
        QTest::newRow("null metric") << R"({"account":"a1","metric":null})" << false;
        QTest::newRow("number account") << R"({"account":1,"metric":"claude.session"})" << false;
        QTest::newRow("not an object") << R"("a1|claude.session")" << false;
    }

    void metricRefJson()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        const QJsonValue value = parse(json.toUtf8().constData());
        try {
            const MetricRef ref = MetricRef::fromJson(value);
            QVERIFY(ok);
            QCOMPARE(ref.account.rawValue, QStringLiteral("a1"));
            QCOMPARE(ref.metric, MetricID::claudeSession());
            // Exactly these two members are written, so the "x" of the extra-member row is dropped
            // when the reference is encoded.
            QCOMPARE(ref.toJson(), (QJsonObject{{"account", "a1"}, {"metric", "claude.session"}}));
            QCOMPARE(MetricRef::fromJson(ref.toJson()), ref);
        } catch (const DecodingError &e) {
            QVERIFY2(!ok, qPrintable(e.description()));
        }
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(IdentifiersTest)
#include "tst_Identifiers.moc"
