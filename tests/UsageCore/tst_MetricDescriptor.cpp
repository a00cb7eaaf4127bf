// Metric descriptors: the fixed metrics, qualified families, prettified
// qualifiers.
#include "UsageCore/MetricDescriptor.h"

#include <QTest>

using namespace UsageCore;

// Test table columns store their values by metatype, so these types must be declared before
// addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(MetricDescriptor::Unit)

class MetricDescriptorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A row streams its values in the order of these columns: the id and display name go in, the
    // other four are expected back.
    void describe_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::optional<QString>>("displayName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortLabel");
        QTest::addColumn<QString>("iconLabel");
        QTest::addColumn<MetricDescriptor::Unit>("unit");

        using U = MetricDescriptor::Unit;
        // A typed empty optional is needed because the streamed type must match the column type; a
        // bare std::nullopt would not.
        const std::optional<QString> none;
        // The fixed metrics.
        QTest::newRow("claude.session") << "claude.session" << none << "Claude 5-hour" << "5h" << "5h" << U::percent;
        QTest::newRow("claude.weekly") << "claude.weekly" << none << "Claude weekly \u00B7 All models" << "Wk" << "Wk"
                                       << U::percent;
        QTest::newRow("claude.extra") << "claude.extra" << none << "Claude extra usage" << "Extra" << "Extra" << U::money;
        // Short and icon labels can differ. The short label carries the provider prefix, as in Cx
        // 5h, while the icon label drops it and keeps 5h.
        QTest::newRow("codex.session") << "codex.session" << none << "Codex 5-hour" << "Cx 5h" << "5h" << U::percent;
        QTest::newRow("codex.weekly") << "codex.weekly" << none << "Codex weekly" << "Cx Wk" << "Wk" << U::percent;
        QTest::newRow("codex.credits") << "codex.credits" << none << "Codex credits" << "Cx $" << "$" << U::money;
        QTest::newRow("console.credits") << "console.credits" << none << "API credits" << "API $" << "$" << U::money;
        QTest::newRow("console.spend") << "console.spend" << none << "API spend" << "Spend" << "Spend" << U::money;
        // A fixed metric keeps its own title and labels even when a display name is supplied.
        QTest::newRow("fixed ignores display name")
            << "claude.session" << std::optional<QString>("Session") << "Claude 5-hour" << "5h" << "5h" << U::percent;

        // Qualified families.
        QTest::newRow("per-model window") << "claude.weekly.model:opus" << none << "Claude weekly \u00B7 Opus"
                                          << "Opus" << "Opus" << U::percent;
        QTest::newRow("per-model with display name")
            << "claude.weekly.model:opus" << std::optional<QString>("Opus 4") << "Claude weekly \u00B7 Opus 4"
            << "Opus 4" << "Opus 4" << U::percent;
        // With nothing after the colon there is no qualifier to prettify, so the whole id, colon
        // included, stands in as the name.
        QTest::newRow("codex limit empty qualifier") << "codex.limit:" << none << "Codex \u00B7 codex.limit:"
                                                     << "codex.limit:" << "codex.limit:" << U::percent;
        // The family is recognised without a colon too: it keeps its title prefix and the id again
        // serves as the name.
        QTest::newRow("family base alone") << "claude.weekly.model" << none
                                           << "Claude weekly \u00B7 claude.weekly.model" << "claude.weekly.model"
                                           << "claude.weekly.model" << U::percent;
        // An unknown family has no prefix to add, so the title is just the prettified qualifier.
        QTest::newRow("unknown family") << "acme.quota:daily-tokens" << none << "Daily Tokens" << "Daily Tokens"
                                        << "Daily Tokens" << U::percent;
        // An empty display name still counts as given. It does not fall back to the qualifier x,
        // so both labels are empty and the title ends after the separator.
        QTest::newRow("empty display name") << "claude.limit:x" << std::optional<QString>("") << "Claude \u00B7 "
                                            << "" << "" << U::percent;
        // The qualifier is not empty but prettifies to nothing, and the result stays empty. The
        // fall back to the id therefore depends on the raw qualifier, not on the prettified one.
        QTest::newRow("qualifier of separators") << "claude.limit:--" << none << "Claude \u00B7 " << "" << ""
                                                 << U::percent;
        QTest::newRow("claude limit") << "claude.limit:weekly-opus" << none << "Claude \u00B7 Weekly Opus"
                                      << "Weekly Opus" << "Weekly Opus" << U::percent;
        // A given name is used exactly as it stands; prettifying gpt-5 would have produced Gpt 5.
        QTest::newRow("codex limit with name") << "codex.limit:gpt-5" << std::optional<QString>("GPT-5 Codex")
                                               << "Codex \u00B7 GPT-5 Codex" << "GPT-5 Codex" << "GPT-5 Codex"
                                               << U::percent;
        QTest::newRow("unknown without qualifier") << "acme.quota" << none << "acme.quota" << "acme.quota"
                                                   << "acme.quota" << U::percent;
        QTest::newRow("unknown with display name") << "acme.quota" << std::optional<QString>("Quota") << "Quota"
                                                   << "Quota" << "Quota" << U::percent;
        // The bare id claude.extra is a money metric, but a qualifier turns it into an unknown
        // family: no prefix, and the unit is percent.
        QTest::newRow("money-like unknown is percent") << "claude.extra:x" << none << "X" << "X" << "X"
                                                       << U::percent;
    }

    void describe()
    {
        QFETCH(QString, id);
        QFETCH(std::optional<QString>, displayName);
        QFETCH(QString, title);
        QFETCH(QString, shortLabel);
        QFETCH(QString, iconLabel);
        QFETCH(MetricDescriptor::Unit, unit);
        const MetricDescriptor d = MetricDescriptor::describe(MetricID(id), displayName);
        QCOMPARE(d.id.rawValue, id);
        QCOMPARE(d.title, title);
        QCOMPARE(d.shortLabel, shortLabel);
        QCOMPARE(d.iconLabel, iconLabel);
        QCOMPARE(d.unit, unit);
    }

    void prettify_data()
    {
        QTest::addColumn<QString>("qualifier");
        QTest::addColumn<QString>("words");
        QTest::newRow("one word") << "opus" << "Opus";
        QTest::newRow("dash and underscore") << "sonnet-4_5" << "Sonnet 4 5";
        // Only dashes and underscores split words, so a version such as 5.1 stays whole.
        QTest::newRow("dot stays") << "gpt-5.1-codex" << "Gpt 5.1 Codex";
        // Separators at the ends vanish and a run of them becomes one space, so no empty words
        // appear.
        QTest::newRow("runs and ends") << "--a--b" << "A B";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only separators") << "-_-" << "";
        // Only the first letter of a word changes; the remaining letters are not lower-cased.
        QTest::newRow("rest kept as is") << "mIxEd-CASE" << "MIxEd CASE";
        // Upper-casing may lengthen the text: the sharp s becomes two letters. Mapping one
        // character to one character would miss this.
        QTest::newRow("full upper-casing") << "\u00DFtar" << "SStar";
        // This letter takes two UTF-16 units, so the pair must be upper-cased together. Handling
        // only the first unit would leave it unchanged.
        QTest::newRow("supplementary letter") << "\U00010428x" << "\U00010400x";
    }

    void prettify()
    {
        QFETCH(QString, qualifier);
        QFETCH(QString, words);
        QCOMPARE(MetricDescriptor::prettify(qualifier), words);
    }

    void iconLabelDefaultsToShortLabel()
    {
        const MetricDescriptor d(MetricID::claudeSession(), QStringLiteral("T"), QStringLiteral("S"), std::nullopt,
                                 MetricDescriptor::Unit::money);
        QCOMPARE(d.iconLabel, QStringLiteral("S"));
        const MetricDescriptor e(MetricID::claudeSession(), QStringLiteral("T"), QStringLiteral("S"),
                                 QStringLiteral("I"), MetricDescriptor::Unit::money);
        QCOMPARE(e.iconLabel, QStringLiteral("I"));
        // The two were built from the same values except for the icon label, so equality must take
        // that label into account.
        QVERIFY(!(d == e));
    }
};

QTEST_GUILESS_MAIN(MetricDescriptorTest)
#include "tst_MetricDescriptor.moc"
