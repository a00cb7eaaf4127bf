/*
 * Checks a signed feed for a newer version, on a timer or at the user's request. Both kinds of
 * check await fetchFeed and use m_canCheck as a lock, so one doesn't start while the other is
 * running. A scheduled check stores what it finds in m_availableVersion and m_availablePage, which
 * the next checkForUpdates call consumes instead of fetching again. A user's check opens the page
 * directly and ends with userCheckFinished. The checks log their failures rather than throw them
 * to the caller.
 */
#include "Updates/SelfUpdater.h"

#include "BuildInfo.h"
#include "HTTP/AppUserAgent.h"
#include "HTTP/HTTPError.h"
#include "Updates/Tr.h"
#include "Updates/UpdateVersion.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/Log.h"

#include <QPointer>

#if defined(TALLYBIRD_HAS_UPDATER)
#include "Updates/FeedSignature.h"
#endif

namespace Updates {

namespace {

void logLine(const QString &line)
{
    qCInfo(UsageCore::lcApp()).noquote() << line;
}

void logError(const QString &line)
{
    qCWarning(UsageCore::lcApp()).noquote() << line;
}

HTTP::HTTPRequest getRequest(const QUrl &url, const QByteArray &accept)
{
    HTTP::HTTPRequest request;
    request.url = url;
    request.setHeader("User-Agent", HTTP::AppUserAgent::value().toUtf8());
    request.setHeader("Accept", accept);
    return request;
}

} // namespace

std::unique_ptr<SelfUpdater> SelfUpdater::make(HTTP::HTTPClient &http)
{
#if defined(TALLYBIRD_HAS_UPDATER)
    const auto key = decodeFixedBase64(BuildInfo::updatePublicKey, FeedSignature::publicKeySize);
    if (!key) {
        logError(QStringLiteral("The update key of this build is not a base64 Ed25519 public key; updates are off"));
        return nullptr;
    }
    Config config;
    config.feedUrl = QUrl(QString::fromUtf8(BuildInfo::updateFeedUrl), QUrl::StrictMode);
    // The lambda holds its own copy of the decoded key, since the local one ends with this
    // function.
    config.verify = [key = *key](const QByteArray &feed, const QByteArray &signature) {
        return FeedSignature::verify(feed, signature, key);
    };
    config.currentVersion = QString::fromUtf8(BuildInfo::version);
    return create(http, std::move(config));
#else
    Q_UNUSED(http);
    return nullptr;
#endif
}

std::unique_ptr<SelfUpdater> SelfUpdater::create(HTTP::HTTPClient &http, Config config)
{
    const QUrl &feed = config.feedUrl;
    // Tested before the object exists, because the constructor already starts the timer.
    if (!feed.isValid() || feed.scheme() != QLatin1String("https") || feed.host().isEmpty()) {
        logError(QStringLiteral("The update feed is not an https address; updates are off"));
        return nullptr;
    }
    if (!config.verify)
        return nullptr;
    return std::unique_ptr<SelfUpdater>(new SelfUpdater(http, std::move(config)));
}

SelfUpdater::SelfUpdater(HTTP::HTTPClient &http, Config config) : m_http(http), m_config(std::move(config))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The next run is set before this check starts, so neither a slow nor a failed check
        // delays the schedule. If a user's check is running, this turn is skipped and the next
        // comes a full interval later.
        scheduleNext(m_config.checkIntervalMs);
        // The returned task can be dropped: a QCoro task starts at once and runs on without its
        // handle.
        runScheduledCheck();
    });
    scheduleNext(m_config.firstCheckDelayMs);
}

void SelfUpdater::scheduleNext(int delayMs)
{
    if (m_automatic)
        m_timer.start(std::max(0, delayMs));
    else
        m_timer.stop();
}

void SelfUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    const bool changed = m_automatic != on;
    m_automatic = on;
    if (changed) {
        // Switching on waits the short first delay, not the full interval. When switching off,
        // scheduleNext stops the timer and ignores the 0.
        scheduleNext(on ? m_config.firstCheckDelayMs : 0);
        Q_EMIT automaticallyChecksForUpdatesChanged();
    }
}

void SelfUpdater::setCanCheck(bool can)
{
    if (m_canCheck == can)
        return;
    m_canCheck = can;
    Q_EMIT canCheckForUpdatesChanged();
}

void SelfUpdater::setAvailable(std::optional<QString> version, QUrl releasePage)
{
    // Stored even when the version is unchanged, so the page is replaced without a signal.
    m_availablePage = std::move(releasePage);
    if (m_availableVersion == version)
        return;
    m_availableVersion = std::move(version);
    Q_EMIT availableVersionChanged();
}

QUrl SelfUpdater::signatureUrl() const
{
    QUrl url = m_config.feedUrl;
    // Only the path is extended, so a query stays at the end: "/feed.json?a=1" becomes
    // "/feed.json.sig?a=1".
    url.setPath(url.path() + QLatin1String(".sig"));
    return url;
}

void SelfUpdater::openReleasePage(const QUrl &page)
{
    // An unset openUrl counts as a failure to open, and the outcome is only logged.
    if (page.scheme() != QLatin1String("https") || !openUrl || !openUrl(page))
        logError(QStringLiteral("Could not open the release page %1").arg(page.toDisplayString()));
}

QCoro::Task<UpdateFeed> SelfUpdater::fetchFeed()
{
    const QUrl feedUrl = m_config.feedUrl;
    const QUrl sigUrl = signatureUrl();
    const HTTP::HTTPResponse feed = co_await m_http.send(getRequest(feedUrl, "application/json"));
    if (!feed.isSuccess())
        throw HTTP::HTTPError::from(feed);
    const HTTP::HTTPResponse signature = co_await m_http.send(getRequest(sigUrl, "text/plain"));
    if (!signature.isSuccess())
        throw HTTP::HTTPError::from(signature);
    const auto signatureBytes = decodeFixedBase64(signature.body, 64);
    if (!signatureBytes)
        throw UsageCore::DecodingError(Tr::tr("The update feed's signature is unreadable"));
    // Nothing of the feed is read before its signature holds.
    if (!m_config.verify(feed.body, *signatureBytes))
        throw UsageCore::DecodingError(Tr::tr("The update feed's signature is not valid"));
    co_return UpdateFeed::fromJson(feed.body);
}

QCoro::Task<> SelfUpdater::runScheduledCheck()
{
    // The updater may be destroyed while the fetch is suspended. The guarded pointer then turns
    // null, and this coroutine must test it before touching a member again.
    QPointer<SelfUpdater> self(this);
    if (!m_canCheck)
        co_return;
    setCanCheck(false);
    try {
        const UpdateFeed feed = co_await fetchFeed();
        if (!self)
            co_return;
        // A version is announced once: with 1.5 recorded, finding 1.5 again the next day does
        // nothing, while 1.6 replaces it and is reported.
        if (UpdateVersion::isNewer(feed.version, m_config.currentVersion) && m_availableVersion != feed.version) {
            logLine(QStringLiteral("Update %1 is available").arg(feed.version));
            // Recorded before the callback, so onUpdateFound already sees the version in
            // availableVersion().
            setAvailable(feed.version, feed.releasePage);
            if (onUpdateFound)
                onUpdateFound(feed.version);
        }
    } catch (const UsageCore::Error &error) {
        if (self)
            logError(QStringLiteral("Update check failed: %1").arg(error.description()));
    } catch (const std::exception &error) {
        if (self)
            logError(QStringLiteral("Update check failed: %1").arg(QString::fromUtf8(error.what())));
    }
    if (self)
        setCanCheck(true);
}

void SelfUpdater::checkForUpdates()
{
    if (!m_canCheck)
        return;
    // This path makes no request. The page is copied first because setAvailable clears
    // m_availablePage.
    if (m_availableVersion) {
        // The user attends to the version found earlier.
        const QUrl page = m_availablePage;
        setAvailable(std::nullopt, {});
        openReleasePage(page);
        return;
    }
    runUserCheck();
}

QCoro::Task<> SelfUpdater::runUserCheck()
{
    QPointer<SelfUpdater> self(this);
    setCanCheck(false);
    // Starts as failed, so an exception needs to fill in only the text. A page that can't be
    // opened still counts as updateFound.
    Outcome outcome = Outcome::failed;
    QString failure;
    try {
        const UpdateFeed feed = co_await fetchFeed();
        if (!self)
            co_return;
        if (UpdateVersion::isNewer(feed.version, m_config.currentVersion)) {
            outcome = Outcome::updateFound;
            openReleasePage(feed.releasePage);
        } else {
            outcome = Outcome::upToDate;
        }
    } catch (const UsageCore::Error &error) {
        failure = error.description();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (outcome == Outcome::failed)
        logError(QStringLiteral("Update check failed: %1").arg(failure));
    // The lock is lifted before userCheckFinished, so a receiver can start another check from its
    // slot.
    setCanCheck(true);
    // The session ends: a version recorded meanwhile has been seen.
    setAvailable(std::nullopt, {});
    Q_EMIT userCheckFinished(outcome, failure);
}

} // namespace Updates
