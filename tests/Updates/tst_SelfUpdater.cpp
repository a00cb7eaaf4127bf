// The update bridge: Ed25519 feed signatures with a key pair made here,
// the feed and version rules, and the checks against a canned HTTP client
// (valid, tampered, wrong key, not https, older version, reminders once).
// test-libs: crypto
#include "AsyncWait.h"
#include "BuildInfo.h"
#include "CannedHttpClient.h"
#include "HTTP/HTTPError.h"
#include "Updates/FeedSignature.h"
#include "Updates/SelfUpdater.h"
#include "Updates/UpdateVersion.h"
#include "UsageCore/DecodingError.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>

#include <openssl/evp.h>

using namespace Updates;

namespace {

// An Ed25519 key pair made for the test.
class KeyPair {
public:
    // Ed25519 has no parameters to choose, so the type name is the last argument.
    KeyPair() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) { Q_ASSERT(m_key); }
    ~KeyPair() { EVP_PKEY_free(m_key); }
    // The destructor frees m_key, so a copy would free the same key twice.
    KeyPair(const KeyPair &) = delete;
    KeyPair &operator=(const KeyPair &) = delete;

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        // On entry length is the size of the buffer, on return the number of bytes written. The
        // resize then trims the array to that.
        size_t length = size_t(raw.size());
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &length);
        raw.resize(qsizetype(length));
        return raw;
    }
    // Returns the raw signature of 64 bytes; publish() turns it into the text form that is served.
    QByteArray sign(const QByteArray &message) const
    {
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        // The digest argument must be null, as Ed25519 does its own hashing. It also takes the
        // message in one piece, so EVP_DigestSign is used without update calls.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(context);
        signature.resize(qsizetype(length));
        return signature;
    }

private:
    EVP_PKEY *m_key;
};

const QUrl feedUrl(QStringLiteral("https://updates.example.org/tallybird/feed.json"));
const QUrl sigUrl(QStringLiteral("https://updates.example.org/tallybird/feed.json.sig"));

// The version goes in twice, as the version field and as the last part of the release page's path.
// It is not escaped, so it must not contain quotes or backslashes.
QByteArray feedBody(const char *version)
{
    return QByteArrayLiteral("{\"version\":\"") + version
        + QByteArrayLiteral("\",\"url\":\"https://example.org/tallybird/releases/") + version + "\"}";
}

// An updater wired to a canned client, with its callbacks writing to found and opened. The updater
// is declared after http and so is destroyed before it.
struct Fixture {
    KeyPair signer;
    CannedHttpClient http;
    std::unique_ptr<SelfUpdater> updater;
    QStringList found;
    QList<QUrl> opened;

    // With no trustedKey the updater trusts signer, so publish(version) gives a valid feed. The
    // feeds in the tests are older or newer relative to the default 1.2.0.
    explicit Fixture(const QByteArray &trustedKey = {}, QString current = QStringLiteral("1.2.0"))
    {
        SelfUpdater::Config config;
        config.feedUrl = feedUrl;
        const QByteArray key = trustedKey.isEmpty() ? signer.publicKey() : trustedKey;
        // The key is captured by value because the callback outlives this constructor.
        config.verify = [key](const QByteArray &feed, const QByteArray &signature) {
            return FeedSignature::verify(feed, signature, key);
        };
        config.currentVersion = std::move(current);
        // A day, 86,400,000 ms, so the updater's own first check cannot start during a test and
        // add requests or reports.
        config.firstCheckDelayMs = 24 * 60 * 60 * 1000;
        updater = SelfUpdater::create(http, std::move(config));
        Q_ASSERT(updater);
        updater->onUpdateFound = [this](const QString &version) { found.append(version); };
        // Records the page where a browser would otherwise open.
        updater->openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
    }

    // Signs the exact bytes that are served, since a change of even one byte breaks the signature.
    // The 64 bytes become 88 base64 characters and a line feed. Publishing again replaces what was
    // served before.
    void publish(const char *version, const KeyPair &key)
    {
        const QByteArray body = feedBody(version);
        http.serve(feedUrl, body);
        http.serve(sigUrl, key.sign(body).toBase64() + "\n");
    }
    void publish(const char *version) { publish(version, signer); }

    // Waits for the check to end, so a test can look at the results on the next line.
    void runScheduled() { AsyncWait::run(updater->runScheduledCheck()); }
};

} // namespace

class TestSelfUpdater : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signatureVerification()
    {
        KeyPair key, other;
        const QByteArray message = feedBody("2.0");
        const QByteArray signature = key.sign(message);
        QCOMPARE(signature.size(), 64);
        QVERIFY(FeedSignature::verify(message, signature, key.publicKey()));

        QByteArray tampered = message;
        // Replaces both places where the version stands and keeps the length, so the content alone
        // is what differs.
        tampered.replace("2.0", "9.0");
        QVERIFY(!FeedSignature::verify(tampered, signature, key.publicKey()));
        QVERIFY(!FeedSignature::verify(message, signature, other.publicKey()));
        QByteArray flipped = signature;
        // Flips the lowest bit of one byte; the signature keeps its valid length of 64.
        flipped[10] = char(flipped[10] ^ 1);
        QVERIFY(!FeedSignature::verify(message, flipped, key.publicKey()));
        // A signature or key of the wrong length is an ordinary false, not an error: 63 bytes for
        // 64, 31 for 32, and both empty.
        QVERIFY(!FeedSignature::verify(message, signature.left(63), key.publicKey()));
        QVERIFY(!FeedSignature::verify(message, signature, key.publicKey().left(31)));
        QVERIFY(!FeedSignature::verify(message, QByteArray(), QByteArray()));
    }

    void fixedBase64_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("decodes");
        // 32 bytes make 44 characters of base64, including the padding.
        const QByteArray thirtyTwo = QByteArray(32, 'k').toBase64();
        QTest::newRow("exact") << thirtyTwo << 32 << true;
        // Must be accepted, because publish() ends the signature text with a line feed.
        QTest::newRow("line feed after") << thirtyTwo + "\n" << 32 << true;
        QTest::newRow("wrong size") << thirtyTwo << 64 << false;
        // Four characters would stand for three bytes, so the size asked for fits and it is the
        // alphabet that is refused.
        QTest::newRow("not base64") << QByteArray("!!!!") << 3 << false;
        QTest::newRow("empty") << QByteArray() << 32 << false;
        // A lenient decoder would skip the space and still find 32 bytes.
        QTest::newRow("space inside") << thirtyTwo.left(8) + " " + thirtyTwo.mid(8) << 32 << false;
    }
    void fixedBase64()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, size);
        QFETCH(bool, decodes);
        QCOMPARE(decodeFixedBase64(text, size).has_value(), decodes);
    }

    void versions_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("minor") << "1.3" << "1.2.9" << true;
        QTest::newRow("numeric not textual") << "1.10" << "1.9" << true;
        QTest::newRow("same") << "1.2" << "1.2.0" << false;
        QTest::newRow("older") << "1.1.9" << "1.2" << false;
        QTest::newRow("patch") << "1.2.0.1" << "1.2" << true;
        // If either side cannot be read as a version the answer is false, so a dev build is not
        // offered updates, however high the feed's number.
        QTest::newRow("dev build") << "9.0" << "dev" << false;
        QTest::newRow("unreadable feed") << "2.0-beta" << "1.0" << false;
        QTest::newRow("empty part") << "2..0" << "1.0" << false;
        QTest::newRow("sign") << "+2" << "1" << false;
    }
    void versions()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(UpdateVersion::isNewer(candidate, current), newer);
    }

    // A feed needs a version that is a JSON string of numeric parts, and a release page on https
    // with a host. Keys it does not know are ignored.
    void feedReading_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reads");
        QTest::newRow("good") << feedBody("2.0.1") << true;
        QTest::newRow("extra keys") << QByteArray("{\"version\":\"2\",\"url\":\"https://a.example/r\",\"notes\":1}") << true;
        QTest::newRow("http page") << QByteArray("{\"version\":\"2\",\"url\":\"http://a.example/r\"}") << false;
        QTest::newRow("file page") << QByteArray("{\"version\":\"2\",\"url\":\"file:///bin/sh\"}") << false;
        QTest::newRow("no host") << QByteArray("{\"version\":\"2\",\"url\":\"https:///r\"}") << false;
        QTest::newRow("version a number") << QByteArray("{\"version\":2,\"url\":\"https://a.example/r\"}") << false;
        QTest::newRow("version text") << QByteArray("{\"version\":\"two\",\"url\":\"https://a.example/r\"}") << false;
        QTest::newRow("no url") << QByteArray("{\"version\":\"2\"}") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
    }
    void feedReading()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, reads);
        if (reads)
            QCOMPARE(UpdateFeed::fromJson(body).releasePage.scheme(), QStringLiteral("https"));
        else
            QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, UpdateFeed::fromJson(body));
    }

    // The result depends on a compile-time setting, and make() gives null in a build without the
    // updater. Callers must test the pointer before using it.
    void makeFollowsTheBuild()
    {
        CannedHttpClient http;
        const auto updater = SelfUpdater::make(http);
#if defined(TALLYBIRD_HAS_UPDATER)
        // A build naming a feed and a key.
        QVERIFY(updater);
        QCOMPARE(updater->feedUrl(), QUrl(QString::fromUtf8(BuildInfo::updateFeedUrl)));
#else
        // The default build: no updater at all.
        QVERIFY(!updater);
#endif
    }

    void nonHttpsFeedIsRefused_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("http") << QUrl(QStringLiteral("http://updates.example.org/feed.json"));
        QTest::newRow("file") << QUrl(QStringLiteral("file:///tmp/feed.json"));
        QTest::newRow("empty") << QUrl();
        QTest::newRow("no host") << QUrl(QStringLiteral("https:///feed.json"));
    }
    void nonHttpsFeedIsRefused()
    {
        QFETCH(QUrl, url);
        CannedHttpClient http;
        SelfUpdater::Config config;
        config.feedUrl = url;
        // Accepts any signature, so the address is the one thing left that can make create()
        // refuse.
        config.verify = [](const QByteArray &, const QByteArray &) { return true; };
        config.currentVersion = QStringLiteral("1.0");
        // The test also fails if this exact warning does not come, so the wording here and in the
        // updater must change together.
        QTest::ignoreMessage(QtWarningMsg, "The update feed is not an https address; updates are off");
        QVERIFY(!SelfUpdater::create(http, config));
    }

    void validFeedIsReportedOnce()
    {
        Fixture f;
        QSignalSpy changes(f.updater.get(), &AppUpdater::availableVersionChanged);
        f.publish("1.3.0");
        f.runScheduled();
        // One check makes two requests, the feed first and its signature second.
        QCOMPARE(f.http.requested, (QList<QUrl>{feedUrl, sigUrl}));
        QCOMPARE(f.found, QStringList{QStringLiteral("1.3.0")});
        QCOMPARE(f.updater->availableVersion(), std::optional<QString>(QStringLiteral("1.3.0")));
        QCOMPARE(changes.size(), 1);
        QVERIFY(f.updater->canCheckForUpdates());

        // The same version again: no second report.
        f.runScheduled();
        QCOMPARE(f.found.size(), 1);

        // A later one replaces it.
        f.publish("1.4");
        f.runScheduled();
        QCOMPARE(f.found, (QStringList{QStringLiteral("1.3.0"), QStringLiteral("1.4")}));
        // A scheduled check only reports; it does not open the release page.
        QVERIFY(f.opened.isEmpty());
    }

    // When a version is already waiting, checkForUpdates() opens its page at once in place of a
    // new check. The request count taken before the call must therefore stay the same.
    void installingOpensTheReleasePage()
    {
        Fixture f;
        f.publish("2.0");
        f.runScheduled();
        const qsizetype requests = f.http.requested.size();
        f.updater->checkForUpdates();
        QCOMPARE(f.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/tallybird/releases/2.0"))});
        // Opening the page clears the waiting version, and that is why the next scheduled check
        // can report 2.0 a second time.
        QCOMPARE(f.updater->availableVersion(), std::nullopt);
        QCOMPARE(f.http.requested.size(), requests);

        // Attended to: the same version found again is reported again.
        f.runScheduled();
        QCOMPARE(f.found.size(), 2);
    }

    void rejectedFeeds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("tampered feed") << 0;
        QTest::newRow("signed with another key") << 1;
        QTest::newRow("unreadable signature") << 2;
        QTest::newRow("no signature file") << 3;
        QTest::newRow("older version") << 4;
        QTest::newRow("same version") << 5;
        QTest::newRow("feed missing") << 6;
    }
    void rejectedFeeds()
    {
        QFETCH(int, kind);
        Fixture f;
        KeyPair stranger;
        switch (kind) {
        case 0:
            // The signature of 1.0 stays in place while the feed becomes 9.0. That would be newer
            // than 1.2.0, so nothing but the signature keeps it out.
            f.publish("1.0");
            f.http.serve(feedUrl, feedBody("9.0"));
            break;
        case 1:
            // The signature matches the feed but comes from a key the updater does not trust.
            f.publish("9.0", stranger);
            break;
        case 2:
            f.publish("9.0");
            f.http.serve(sigUrl, "not a signature");
            break;
        case 3:
            f.publish("9.0");
            f.http.serve(sigUrl, "Not Found", 404);
            break;
        case 4:
            f.publish("1.1.9");
            break;
        case 5:
            // Equal to the current 1.2.0, because the missing part counts as 0.
            f.publish("1.2");
            break;
        case 6:
            break;
        }
        // Kinds 4 and 5 are properly signed feeds that have nothing newer. They are no failure and
        // log no warning, so expecting one would fail the test.
        if (kind < 4 || kind == 6)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Update check failed: ")));
        f.runScheduled();
        QVERIFY(f.found.isEmpty());
        QCOMPARE(f.updater->availableVersion(), std::nullopt);
        // A failed check must leave the updater ready for another.
        QVERIFY(f.updater->canCheckForUpdates());
    }

    void userCheck_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("signedByUs");
        QTest::addColumn<SelfUpdater::Outcome>("outcome");
        // The explicit QByteArray is needed: a plain string literal would be stored as a QString
        // and not match the column's type.
        QTest::newRow("newer") << QByteArray("1.2.1") << true << SelfUpdater::Outcome::updateFound;
        QTest::newRow("same") << QByteArray("1.2.0") << true << SelfUpdater::Outcome::upToDate;
        QTest::newRow("forged") << QByteArray("5.0") << false << SelfUpdater::Outcome::failed;
    }
    void userCheck()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, signedByUs);
        QFETCH(SelfUpdater::Outcome, outcome);
        Fixture f;
        KeyPair stranger;
        // Both arms are KeyPair objects that live on, so the conditional yields a reference and no
        // copy is made, which KeyPair forbids.
        f.publish(version.constData(), signedByUs ? f.signer : stranger);
        QSignalSpy finished(f.updater.get(), &SelfUpdater::userCheckFinished);
        if (outcome == SelfUpdater::Outcome::failed)
            QTest::ignoreMessage(QtWarningMsg, "Update check failed: The update feed's signature is not valid");
        f.updater->checkForUpdates();
        // checkForUpdates() returns before the result is known. This runs the event loop until
        // userCheckFinished arrives.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<SelfUpdater::Outcome>(), outcome);
        // A check the user asked for opens the page of a newer version straight away and does not
        // go through onUpdateFound, so found stays empty.
        QCOMPARE(f.opened.size(), outcome == SelfUpdater::Outcome::updateFound ? 1 : 0);
        QVERIFY(f.found.isEmpty());
        QVERIFY(f.updater->canCheckForUpdates());
    }

    void automaticChecksFollowTheSetting()
    {
        Fixture f;
        QSignalSpy changes(f.updater.get(), &AppUpdater::automaticallyChecksForUpdatesChanged);
        QVERIFY(f.updater->automaticallyChecksForUpdates());
        f.updater->setAutomaticallyChecksForUpdates(true);
        // Checks are on to begin with, so setting true changes nothing and must not emit the
        // signal.
        QCOMPARE(changes.size(), 0);
        f.updater->setAutomaticallyChecksForUpdates(false);
        QCOMPARE(changes.size(), 1);
        QVERIFY(!f.updater->automaticallyChecksForUpdates());
    }
};

QTEST_GUILESS_MAIN(TestSelfUpdater)
#include "tst_SelfUpdater.moc"
