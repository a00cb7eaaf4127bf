// Application and alert settings: lenient decoding key by key, cleaning of
// thresholds, the refresh interval's bounds and the file written.
#include "Persistence/JSONFileStore.h"
#include "JsonText.h"
#include "TestEnvironment.h"
#include "UsageCore/DecodingError.h"
#include "UsageEngine/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace UsageEngine;
using UsageCore::ClockStyle;

namespace {

// NaN is false in every ordered comparison, so a range check written as "below the minimum or
// above the maximum" would let it through. It serves only as input in the rows below: a threshold
// of NaN has to vanish, and a refresh interval of NaN has to become 30.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Assigns the fields one by one, so the thresholds are stored exactly as given. The AlertSettings
// constructor would clean them. Expected values built here must therefore already be sorted,
// rounded and free of duplicates, or they won't match a decoded result.
AlertSettings alerts(bool isEnabled, QList<double> thresholds, bool notifiesReauth, bool notifiesReset,
                     std::optional<QString> sound)
{
    AlertSettings settings;
    settings.isEnabled = isEnabled;
    settings.thresholds = thresholds;
    settings.notifiesReauth = notifiesReauth;
    settings.notifiesReset = notifiesReset;
    settings.sound = sound;
    return settings;
}

// A file that cannot be opened reads as empty. The contents compared in loadingNeverFails are all
// non-empty, so a missing file still fails the comparison there.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

namespace UsageEngine {
// QCOMPARE finds this overload through the argument's namespace, so it has to stay in UsageEngine.
// It makes a mismatch print both sides as compact JSON. QTest::toString allocates the text and the
// caller frees it with delete[], so a pointer to a local buffer must not be returned instead.
char *toString(const AlertSettings &settings)
{
    return QTest::toString(QJsonDocument(settings.toJson()).toJson(QJsonDocument::Compact));
}
char *toString(const AppSettings &settings)
{
    return QTest::toString(QJsonDocument(settings.toJson()).toJson(QJsonDocument::Compact));
}
} // namespace UsageEngine

// QTest::addColumn and QFETCH carry values through the meta-type system, so these declarations
// must come before the test class and stay at global scope.
Q_DECLARE_METATYPE(UsageEngine::AlertSettings)
Q_DECLARE_METATYPE(UsageEngine::AppSettings)
Q_DECLARE_METATYPE(QList<double>)

class AppSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot named X_data with X and runs X once for each row, so the two names must
    // change together.
    void clean_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("expected");
        // 49.5 rounds to 50 and merges with the 50 already there, while 1 and 100 are kept because
        // both ends are allowed. 100.4, 0.4, infinity and NaN leave nothing behind.
        QTest::newRow("range tested before rounding")
            << QList<double>{50, 49.5, 100, 100.4, 0.4, 1, infinity, notANumber} << QList<double>{1, 50, 100};
        // No thresholds is a legitimate choice, so cleaning must not put the defaults back.
        QTest::newRow("empty stays empty") << QList<double>{} << QList<double>{};
        QTest::newRow("sorted") << QList<double>{95, 75, 90} << QList<double>{75, 90, 95};
        // All three values round to 75, and one copy remains.
        QTest::newRow("duplicates after rounding") << QList<double>{75.2, 74.6, 75} << QList<double>{75};
        // 99.5 goes up to 100 and 1.4 down to 1, and 0.6 must not add a second 1.
        QTest::newRow("halves away from zero") << QList<double>{99.5, 1.4, 0.6} << QList<double>{1, 100};
        QTest::newRow("negative and minus infinity") << QList<double>{-5, -infinity, 101} << QList<double>{};
    }

    void clean()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, expected);
        QCOMPARE(AlertSettings::clean(values), expected);
        // The initializer stores the cleaned list.
        QCOMPARE(AlertSettings(true, values).thresholds, expected);
    }

    void defaults()
    {
        const AlertSettings alertDefaults;
        // Spells every default out. Later tests use a default-constructed AlertSettings as their
        // expected value, so a changed default shows up here first.
        QCOMPARE(alertDefaults, alerts(true, {75, 90, 95}, true, false, QStringLiteral("default")));
        QCOMPARE(AlertSettings::defaultThresholds(), (QList<double>{75, 90, 95}));
        const AppSettings settings;
        QCOMPARE(settings.refreshInterval(), 300.0);
        QCOMPARE(settings.clockStyle, ClockStyle::system);
        QCOMPARE(settings.alerts, alertDefaults);
        QCOMPARE(settings.popoverLayout, PopoverLayout::cards);
        // The offered choices run from 60 to 1800, a narrower span than the 30 to 86400 that the
        // setter accepts. A value outside this list, such as 45.5, is therefore still valid.
        QCOMPARE(AppSettings::refreshChoices(), (QList<double>{60, 120, 300, 600, 900, 1800}));
    }

    void alertDecoding_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<AlertSettings>("expected");
        const QString def = QStringLiteral("default");
        const QList<double> std{75, 90, 95};
        QTest::newRow("empty object") << "{}" << alerts(true, std, true, false, def);
        // For sound, a missing key and an unusable value differ: without the key the default sound
        // applies, but null or a number means no sound. For the other keys a value of the wrong
        // kind counts as missing.
        QTest::newRow("null sound is silent") << R"({"sound": null})" << alerts(true, std, true, false, std::nullopt);
        QTest::newRow("number sound is silent") << R"({"sound": 5})" << alerts(true, std, true, false, std::nullopt);
        QTest::newRow("named sound unchecked") << R"({"sound": "Glass"})" << alerts(true, std, true, false, QStringLiteral("Glass"));
        QTest::newRow("empty sound text kept") << R"({"sound": ""})" << alerts(true, std, true, false, QString());
        QTest::newRow("thresholds text") << R"({"thresholds": "many"})" << alerts(true, std, true, false, def);
        QTest::newRow("thresholds null") << R"({"thresholds": null})" << alerts(true, std, true, false, def);
        QTest::newRow("thresholds empty") << R"({"thresholds": []})" << alerts(true, {}, true, false, def);
        // 90.2 rounds to 90 and merges with the first element, and 0 lies below the range, which
        // leaves {90}.
        QTest::newRow("thresholds cleaned") << R"({"thresholds": [90, 90.2, 0]})" << alerts(true, {90}, true, false, def);
        // One element of the wrong kind discards the whole list. The result is the default 75, 90,
        // 95 and not a partial {50}.
        QTest::newRow("thresholds with a text element") << R"({"thresholds": [50, "60"]})" << alerts(true, std, true, false, def);
        QTest::newRow("thresholds with a bool element") << R"({"thresholds": [50, true]})" << alerts(true, std, true, false, def);
        QTest::newRow("isEnabled text") << R"({"isEnabled": "yes"})" << alerts(true, std, true, false, def);
        // The number 0 is not read as false. If it were converted, alerts would be switched off
        // here.
        QTest::newRow("isEnabled 0") << R"({"isEnabled": 0})" << alerts(true, std, true, false, def);
        QTest::newRow("isEnabled false") << R"({"isEnabled": false})" << alerts(false, std, true, false, def);
        QTest::newRow("notifiesReset null") << R"({"notifiesReset": null})" << alerts(true, std, true, false, def);
        QTest::newRow("notifiesReset true") << R"({"notifiesReset": true})" << alerts(true, std, true, true, def);
        QTest::newRow("notifiesReauth false") << R"({"notifiesReauth": false})" << alerts(true, std, false, false, def);
        // Each key differs from its default, so a key that is read wrongly or skipped changes the
        // result. The thresholds 80, 60 come back sorted, and the unknown key is ignored.
        QTest::newRow("everything set")
            << R"({"isEnabled": false, "thresholds": [80, 60], "notifiesReauth": false, "notifiesReset": true, "sound": "bell", "extra": 1})"
            << alerts(false, {60, 80}, false, true, QStringLiteral("bell"));
    }

    void alertDecoding()
    {
        QFETCH(QString, document);
        QFETCH(AlertSettings, expected);
        // The pointer from constData() refers to a temporary QByteArray that lives until the end
        // of this statement, so it must not be stored in a variable first.
        QCOMPARE(AlertSettings::fromJson(json(document.toUtf8().constData())), expected);
    }

    void alertDecodingFailsOnlyForANonObject()
    {
        for (const char *text : {"[]", "3", "\"x\"", "null", "true"})
            QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, AlertSettings::fromJson(json(text)));
    }

    void alertEncoding()
    {
        const AlertSettings silent = alerts(true, {60}, false, true, std::nullopt);
        const QJsonObject object = silent.toJson();
        // QJsonObject::keys() returns the names sorted. The sound key has to be written even when
        // there is no sound.
        QCOMPARE(object.keys(), (QStringList{"isEnabled", "notifiesReauth", "notifiesReset", "sound", "thresholds"}));
        // value() returns undefined for a missing key, and isNull() is false for that, so this
        // line tells a written null from an omitted key. An omitted key would decode as the
        // default sound.
        QVERIFY(object.value("sound").isNull());
        // A silent choice reads back silent, not as the default sound.
        QCOMPARE(AlertSettings::fromJson(object), silent);
        // The round trip only matches because these thresholds are already clean, as fromJson
        // would sort and round anything else. 1 and 100 are the two ends of the range.
        const AlertSettings loud = alerts(false, {1, 100}, true, false, QStringLiteral("bell"));
        QCOMPARE(AlertSettings::fromJson(loud.toJson()), loud);
    }

    void settingsDecoding_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<double>("interval");
        QTest::addColumn<ClockStyle>("clock");
        QTest::addColumn<PopoverLayout>("layout");
        QTest::addColumn<AlertSettings>("alerts");
        const AlertSettings def;
        const auto sys = ClockStyle::system;
        const auto cards = PopoverLayout::cards;
        QTest::newRow("empty object") << "{}" << 300.0 << sys << cards << def;
        QTest::newRow("interval 10") << R"({"refreshInterval": 10})" << 30.0 << sys << cards << def;
        QTest::newRow("interval 30") << R"({"refreshInterval": 30})" << 30.0 << sys << cards << def;
        // Fractions survive here, unlike in the thresholds, which are rounded.
        QTest::newRow("interval 45.5") << R"({"refreshInterval": 45.5})" << 45.5 << sys << cards << def;
        QTest::newRow("interval negative") << R"({"refreshInterval": -600})" << 30.0 << sys << cards << def;
        QTest::newRow("interval null") << R"({"refreshInterval": null})" << 300.0 << sys << cards << def;
        QTest::newRow("interval text") << R"({"refreshInterval": "600"})" << 300.0 << sys << cards << def;
        // A value of the wrong kind gives the default 300 and is not clamped. Read as the number
        // 1, true would have ended at 30.
        QTest::newRow("interval bool") << R"({"refreshInterval": true})" << 300.0 << sys << cards << def;
        QTest::newRow("interval one day") << R"({"refreshInterval": 86400})" << 86400.0 << sys << cards << def;
        QTest::newRow("interval beyond a day") << R"({"refreshInterval": 1e300})" << 86400.0 << sys << cards << def;
        QTest::newRow("clock 24-hour") << R"({"clockStyle": "twentyFourHour"})" << 300.0 << ClockStyle::twentyFourHour << cards << def;
        QTest::newRow("clock 12-hour") << R"({"clockStyle": "twelveHour"})" << 300.0 << ClockStyle::twelveHour << cards << def;
        QTest::newRow("clock unknown text") << R"({"clockStyle": "sundial"})" << 300.0 << sys << cards << def;
        // Raw values match by exact case, so a differently capitalised name counts as unknown and
        // falls back to the system style.
        QTest::newRow("clock wrong case") << R"({"clockStyle": "TwelveHour"})" << 300.0 << sys << cards << def;
        QTest::newRow("clock number") << R"({"clockStyle": 12})" << 300.0 << sys << cards << def;
        QTest::newRow("layout list") << R"({"popoverLayout": "list"})" << 300.0 << sys << PopoverLayout::list << def;
        QTest::newRow("layout unknown") << R"({"popoverLayout": "grid"})" << 300.0 << sys << cards << def;
        QTest::newRow("layout null") << R"({"popoverLayout": null})" << 300.0 << sys << cards << def;
        // AlertSettings::fromJson throws for anything but an object, yet inside the settings the
        // same value must only cost the alerts their stored values.
        QTest::newRow("alerts number") << R"({"alerts": 3})" << 300.0 << sys << cards << def;
        QTest::newRow("alerts empty object") << R"({"alerts": {}})" << 300.0 << sys << cards << def;
        // Leniency reaches into the nested object: isEnabled false and the null sound are kept,
        // and only the bad thresholds return to their defaults.
        QTest::newRow("alerts read key by key")
            << R"({"alerts": {"isEnabled": false, "thresholds": "x", "sound": null}})" << 300.0 << sys << cards
            << alerts(false, {75, 90, 95}, true, false, std::nullopt);
        QTest::newRow("bad keys do not spoil good ones")
            << R"({"refreshInterval": 600, "clockStyle": 1, "alerts": [], "popoverLayout": "list", "unknown": {}})"
            << 600.0 << sys << PopoverLayout::list << def;
    }

    void settingsDecoding()
    {
        QFETCH(QString, document);
        QFETCH(double, interval);
        QFETCH(ClockStyle, clock);
        QFETCH(PopoverLayout, layout);
        // This local hides the helper function alerts() for the rest of the test.
        QFETCH(AlertSettings, alerts);
        const AppSettings settings = AppSettings::fromJson(json(document.toUtf8().constData()));
        QCOMPARE(settings.refreshInterval(), interval);
        QCOMPARE(settings.clockStyle, clock);
        QCOMPARE(settings.popoverLayout, layout);
        QCOMPARE(settings.alerts, alerts);
    }

    void settingsDecodingFailsOnlyForANonObject()
    {
        for (const char *text : {"[]", "[1, 2]", "3", "\"settings\"", "null"})
            QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, AppSettings::fromJson(json(text)));
    }

    void refreshIntervalBounds_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        QTest::newRow("5") << 5.0 << 30.0;
        QTest::newRow("10") << 10.0 << 30.0;
        QTest::newRow("45") << 45.0 << 45.0;
        QTest::newRow("negative") << -1.0 << 30.0;
        // NaN goes to the lower bound and infinity to the upper one. JSON can hold neither, so
        // without a finite stored value the round trip in refreshIntervalBounds could not return
        // the same settings.
        QTest::newRow("not a number") << notANumber << 30.0;
        QTest::newRow("one day") << 86400.0 << 86400.0;
        QTest::newRow("more than a day") << 86401.0 << 86400.0;
        QTest::newRow("infinity") << infinity << 86400.0;
    }

    void refreshIntervalBounds()
    {
        QFETCH(double, given);
        QFETCH(double, stored);
        AppSettings settings;
        settings.setRefreshInterval(given);
        QCOMPARE(settings.refreshInterval(), stored);
        // The constructor must apply the same bounds as the setter, or an out-of-range interval
        // could enter that way.
        const AppSettings made(given, ClockStyle::system, AlertSettings(), PopoverLayout::cards);
        QCOMPARE(made.refreshInterval(), stored);
        // Whatever was set, the settings always encode.
        QCOMPARE(AppSettings::fromJson(settings.toJson()), settings);
    }

    void layouts()
    {
        QCOMPARE(allPopoverLayouts(), (QList<PopoverLayout>{PopoverLayout::cards, PopoverLayout::list}));
        // Raw values are the words stored in the settings file. Renaming one would make existing
        // files fall back to cards, whereas display names play no part in decoding.
        QCOMPARE(rawValue(PopoverLayout::cards), QStringLiteral("cards"));
        QCOMPARE(rawValue(PopoverLayout::list), QStringLiteral("list"));
        QCOMPARE(displayName(PopoverLayout::cards), QStringLiteral("Cards"));
        QCOMPARE(displayName(PopoverLayout::list), QStringLiteral("List"));
        QCOMPARE(popoverLayoutFromRawValue(u"list"), std::optional(PopoverLayout::list));
        QCOMPARE(popoverLayoutFromRawValue(u"List"), std::nullopt);
    }

    void fileFormat()
    {
        const Persistence::JSONFileStore store(QDir(TestEnvironment::root()).filePath("settings.json"), 1);
        store.save(AppSettings());
        // The comparison is byte for byte, so key order, spacing and number formatting all count.
        QCOMPARE(readFile(store.path()), TestEnvironment::readFixture("UsageEngine/settings-default.json"));

        // The constructor sorts the thresholds, so the settings already hold 60, 80 when they are
        // saved.
        AppSettings custom(45.5, ClockStyle::twentyFourHour,
                           AlertSettings(false, {80, 60}, false, true, std::nullopt), PopoverLayout::list);
        store.save(custom);
        QCOMPARE(readFile(store.path()), TestEnvironment::readFixture("UsageEngine/settings-custom.json"));
        QCOMPARE(AppSettings::load(store, 0), custom);
    }

    void loadingNeverFails()
    {
        // A folder of its own keeps this test apart from the settings.json that fileFormat writes
        // directly under root(), since the first check needs the file to be absent.
        const QString folder = QDir(TestEnvironment::root()).filePath("load");
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath("settings.json");
        const Persistence::JSONFileStore store(path, 1);

        // No file: the defaults, nothing created.
        QCOMPARE(AppSettings::load(store, 0), AppSettings());
        QVERIFY(!QFile::exists(path));

        // Not JSON, a top-level array, data that is no object: each is kept
        // aside with its content and the defaults apply.
        const QList<QByteArray> unreadable{
            "{\"version\": 1, \"data\": {\"refreshInterval\": ",
            "[1, 2, 3]",
            "{\"version\": 1, \"data\": [\"list\"]}",
            "{\"version\": 1, \"data\": 600}",
        };
        const double now = 1741000000; // 2025-03-03T11:06:40Z
        int n = 0;
        for (const QByteArray &content : unreadable) {
            QFile file(path);
            // load moves the unreadable file away, so each round has to create it again.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
            // Closing flushes the content to disk before load opens the same path.
            file.close();
            QCOMPARE(AppSettings::load(store, now), AppSettings());
            QVERIFY(!QFile::exists(path));
            // All four rounds use the same time, so the kept names would collide. The first has no
            // suffix and the next ones get -2, -3 and -4, which means earlier copies are never
            // overwritten.
            const QString kept = folder + "/settings.json.corrupt-20250303T110640Z" + (n == 0 ? QString() : "-" + QString::number(n + 1));
            QCOMPARE(readFile(kept), content);
            ++n;
        }

        // Keys of the wrong kind are not unreadable: they take defaults and
        // the file stays where it is.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"version": 1, "data": {"refreshInterval": "fast", "clockStyle": "twelveHour", "alerts": 7}})");
        file.close();
        // Only the clock style is usable in this file. The text interval and the numeric alerts
        // fall back to their defaults.
        AppSettings expected;
        expected.clockStyle = ClockStyle::twelveHour;
        QCOMPARE(AppSettings::load(store, now), expected);
        QVERIFY(QFile::exists(path));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. A Q_OBJECT class defined in a
// .cpp file also needs its .moc included, as below.
QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_AppSettings.moc"
