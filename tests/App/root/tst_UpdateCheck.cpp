// A check for updates the user starts from the status menu ends in
// something to see: a notice that this is the newest version, or a warning
// that names what failed.
#include "CannedHttpClient.h"
#include "RootHarness.h"

#include "flows/AlertPresenter.h"

#include "Updates/SelfUpdater.h"

#include <QTest>

namespace {

// Each data row runs one user-started update check through a composition root whose HTTP client is
// canned and whose alert presenter only records. The row decides what the feed holds and whether
// its signature verifies; the menu action starts the check, and the recorded alert and the number
// of requests are then compared with the row. The updater keeps a reference to the test's HTTP
// client, which is why that client is declared before the harness and so destroyed after it.
const QUrl feedUrl(QStringLiteral("https://updates.example.org/tallybird/feed.json"));
const QUrl sigUrl(QStringLiteral("https://updates.example.org/tallybird/feed.json.sig"));

// Keeps what would have been shown.
class RecordingPresenter final : public App::AlertPresenter {
public:
    struct Shown {
        bool isWarning = false;
        QString message;
        QString informativeText;
    };
    QList<Shown> shown;

    // Completes without suspending, so the code that awaits the alert goes on at once, as if the
    // user had already dismissed it.
    QCoro::Task<void> warn(QString message, QString informativeText) override
    {
        shown.append({true, message, informativeText});
        co_return;
    }
    QCoro::Task<void> inform(QString message, QString informativeText) override
    {
        shown.append({false, message, informativeText});
        co_return;
    }
};

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userCheckShowsItsResult_data()
    {
        QTest::addColumn<QByteArray>("feedVersion"); // empty: the feed cannot be reached
        QTest::addColumn<bool>("signatureHolds");
        QTest::addColumn<bool>("isWarning");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informativeText");
        QTest::newRow("same version") << QByteArray("1.2.0") << true << false << "Tallybird is up to date."
                                      << "Version 1.2.0 is the newest version.";
        // A feed older than the running program still reports 1.2.0 as the newest version, not the
        // feed's 1.1.9.
        QTest::newRow("older version") << QByteArray("1.1.9") << true << false << "Tallybird is up to date."
                                       << "Version 1.2.0 is the newest version.";
        QTest::newRow("feed unreachable") << QByteArray() << true << true << "Couldn't check for updates."
                                          << "Network error: Could not connect to the server.";
        // 9.0 would be newer than 1.2.0, yet the row expects the signature warning and no word of
        // a newer version.
        QTest::newRow("forged feed") << QByteArray("9.0") << false << true << "Couldn't check for updates."
                                     << "The update feed's signature is not valid";
    }
    void userCheckShowsItsResult()
    {
        QFETCH(QByteArray, feedVersion);
        QFETCH(bool, signatureHolds);
        QFETCH(bool, isWarning);
        QFETCH(QString, message);
        QFETCH(QString, informativeText);

        CannedHttpClient http;
        if (!feedVersion.isEmpty()) {
            http.serve(feedUrl, "{\"version\":\"" + feedVersion + "\",\"url\":\"https://example.org/releases\"}");
            // The signature's content is arbitrary, because the verify callback below ignores its
            // arguments and answers with the row's value.
            http.serve(sigUrl, QByteArray(64, 's').toBase64());
        }
        auto presenter = std::make_shared<RecordingPresenter>();
        RootHarness rig;
        auto config = rig.configuration();
        config.alerts = presenter;
        // Ignores the client the root passes in and uses the canned one, so the requests end up in
        // http.requested.
        config.updater = [&http, signatureHolds](HTTP::HTTPClient &) {
            Updates::SelfUpdater::Config updates;
            updates.feedUrl = feedUrl;
            updates.verify = [signatureHolds](const QByteArray &, const QByteArray &) { return signatureHolds; };
            updates.currentVersion = QStringLiteral("1.2.0");
            // One day (86,400,000 ms) keeps the automatic first check out of the test, where it
            // would add alerts and requests to those counted below.
            updates.firstCheckDelayMs = 24 * 60 * 60 * 1000;
            return Updates::SelfUpdater::create(http, std::move(updates));
        };
        rig.root = std::make_unique<App::CompositionRoot>(config);
        rig.root->start();

        // Has to be registered before the action runs; an expected message that never comes fails
        // the test.
        if (isWarning)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Update check failed: ") + informativeText));
        rig.root->menu()->rebuild();
        const Platform::MenuItem *item = rig.root->menu()->find(QStringLiteral("Check for Updates…"));
        QVERIFY(item && item->action);
        item->action();

        QTRY_COMPARE(presenter->shown.size(), 1);
        QCOMPARE(presenter->shown[0].isWarning, isWarning);
        QCOMPARE(presenter->shown[0].message, message);
        QCOMPARE(presenter->shown[0].informativeText, informativeText);
        // An unreachable feed ends the check after one request. Otherwise the signature is fetched
        // too, which makes two, even for a version that is not newer.
        QCOMPARE(http.requested.size(), feedVersion.isEmpty() ? 1 : 2);
    }
};

QTEST_MAIN(UpdateCheckTest)
#include "tst_UpdateCheck.moc"
