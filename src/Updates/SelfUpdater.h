#pragma once

#include "HTTP/HTTPClient.h"
#include "Updates/AppUpdater.h"
#include "Updates/UpdateFeed.h"

#include <QCoroTask>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

namespace Updates {

// The updater of a build that names an update feed and its Ed25519 key.
//
// A check fetches the feed (JSON "version" and "url" of the release page)
// and "<feed>.sig" (the base64 Ed25519 signature of the feed's bytes), and
// reads the feed only once the signature holds. A newer version found by a
// scheduled check is recorded and reported through onUpdateFound; the
// user's check opens its release page in the browser. Nothing is
// downloaded besides the feed and its signature, and nothing is ever run.
class SelfUpdater final : public AppUpdater {
    Q_OBJECT
public:
    // True when `signature` (64 decoded bytes) signs `feed`.
    using Verifier = std::function<bool(const QByteArray &feed, const QByteArray &signature)>;

    struct Config {
        QUrl feedUrl;
        Verifier verify;
        // This build's version; a feed version counts only when later.
        QString currentVersion;
        // The first scheduled check after start, then one a day.
        int firstCheckDelayMs = 60 * 1000;
        int checkIntervalMs = 24 * 60 * 60 * 1000;
    };

    enum class Outcome { updateFound, upToDate, failed };
    Q_ENUM(Outcome)

    // The updater of this build, or null when the build names no update
    // feed and key (the default), or names unusable ones.
    static std::unique_ptr<SelfUpdater> make(HTTP::HTTPClient &http);
    // Null when the feed is not an https address or there is no verifier.
    static std::unique_ptr<SelfUpdater> create(HTTP::HTTPClient &http, Config config);

    bool canCheckForUpdates() const override { return m_canCheck; }
    bool automaticallyChecksForUpdates() const override { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override;
    std::optional<QString> availableVersion() const override { return m_availableVersion; }
    // With a version found by a scheduled check: opens its release page and
    // forgets it. Otherwise checks now; a newer version's release page
    // opens, and userCheckFinished tells the outcome (the shell shows it).
    void checkForUpdates() override;

    // Called with the version when a scheduled check finds a newer version
    // than the one recorded (installed by the composition root).
    std::function<void(const QString &version)> onUpdateFound;
    // Opens a release page in the browser (installed by the composition
    // root; only https pages reach it).
    std::function<bool(const QUrl &url)> openUrl;

    // One scheduled check now (the timer runs it too).
    QCoro::Task<> runScheduledCheck();
    // Fetches and verifies the feed. Throws HTTP::HTTPError or
    // UsageCore::DecodingError.
    QCoro::Task<UpdateFeed> fetchFeed();

    const QUrl &feedUrl() const { return m_config.feedUrl; }
    const QString &currentVersion() const { return m_config.currentVersion; }
    QUrl signatureUrl() const;

Q_SIGNALS:
    // The end of a check the user started; `error` is the failure's text.
    void userCheckFinished(Updates::SelfUpdater::Outcome outcome, const QString &error);

private:
    SelfUpdater(HTTP::HTTPClient &http, Config config);

    QCoro::Task<> runUserCheck();
    void setCanCheck(bool can);
    void setAvailable(std::optional<QString> version, QUrl releasePage);
    void openReleasePage(const QUrl &page);
    void scheduleNext(int delayMs);

    HTTP::HTTPClient &m_http;
    Config m_config;
    QTimer m_timer;
    bool m_canCheck = true;
    bool m_automatic = true;
    std::optional<QString> m_availableVersion;
    QUrl m_availablePage;
};

} // namespace Updates
