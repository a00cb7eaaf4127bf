/*
 * Puts a D-Bus exchange with KDE's wallet daemon in front of a keyring job, so that the wallet is
 * already open when the job runs. first() decides whether a job gets this wrapper; start() then
 * asks for the wallet's name and, with that, for the wallet to be opened. The replies lead either
 * to startJob(), whose job reports back through end(), or to a refusal that goes to end()
 * directly. m_refused records which way it went and picks what the outcome methods return. Both
 * requests draw on one time budget counted from start().
 */
#include "Auth/WalletOpen.h"

#include "Auth/Tr.h"
#include "Net/KWalletSession.h"
#include "UsageCore/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QThread>

#include <algorithm>
#include <climits>

namespace Auth {

namespace {

const QString service = QStringLiteral("org.kde.kwalletd5");
const QString path = QStringLiteral("/modules/kwalletd5");
const QString interface = QStringLiteral("org.kde.KWallet");

// Built on first use, so it does not depend on the order in which static objects are set up. It
// starts empty, which first() takes as having no window to name.
WalletOpen::ParentWindow &parentWindow()
{
    static WalletOpen::ParentWindow window;
    return window;
}

} // namespace

void WalletOpen::setParentWindow(ParentWindow window)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    parentWindow() = std::move(window);
}

std::unique_ptr<Net::KeyringJob> WalletOpen::first(std::unique_ptr<Net::KeyringJob> job, const QString &appId,
                                                   const KeyringWait &wait)
{
    // The emptiness test has to come before the call below: calling an empty std::function throws.
    if (!wait.inFrontOfUser || !Net::isKWalletSession() || !parentWindow())
        return job;
    const quint64 window = parentWindow()();
    if (window == 0)
        return job;
    return std::make_unique<WalletOpen>(std::move(job), appId, window, wait.limit);
}

WalletOpen::WalletOpen(std::unique_ptr<Net::KeyringJob> job, QString appId, quint64 window,
                       std::chrono::milliseconds limit)
    : m_job(std::move(job)), m_appId(std::move(appId)), m_window(window), m_limit(limit)
{
    // end() reads m_finished only when it runs, so the handler may still be set after
    // construction.
    m_job->setFinished([this] { end(); });
}

WalletOpen::~WalletOpen()
{
    // A request under way is let go: its answer reaches nobody.
    if (m_call) {
        // The watcher lives on until the event loop deletes it, and its handler holds a bare
        // pointer to this object, so the connection must go first.
        m_call->disconnect();
        m_call->deleteLater();
    }
}

void WalletOpen::setFinished(std::function<void()> finished)
{
    m_finished = std::move(finished);
}

int WalletOpen::remainingMs() const
{
    const qint64 left = qint64(m_limit.count()) - m_started.elapsed();
    // With a limit of 60000 ms and 12000 ms gone, 48000 are left. Once the limit has passed the
    // result is 1, because a negative time-out would make D-Bus use its default one.
    return int(std::clamp<qint64>(left, 1, INT_MAX));
}

void WalletOpen::start()
{
    // Must run before the first call(), which works out its reply time from this clock.
    m_started.start();
    // The wallet QtKeychain opens, then the request that may show the prompt.
    call(QStringLiteral("networkWallet"), {}, [this](const QDBusMessage &wallet) {
        if (wallet.type() != QDBusMessage::ReplyMessage || wallet.arguments().isEmpty()) {
            // No wallet daemon here: QtKeychain takes its other keyring.
            startJob();
            return;
        }
        qCInfo(UsageCore::lcAuth).noquote()
            << QStringLiteral("Opening KDE Wallet with window 0x%1 as the parent of its prompt")
                   .arg(m_window, 0, 16);
        call(QStringLiteral("open"),
             {wallet.arguments().constFirst().toString(), QVariant::fromValue(qint64(m_window)), m_appId},
             [this](const QDBusMessage &reply) { opened(reply); });
    });
}

void WalletOpen::call(const QString &method, const QVariantList &arguments,
                      std::function<void(const QDBusMessage &)> then)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, remainingMs()));
    m_call = watcher;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, then = std::move(then)](QDBusPendingCallWatcher *done) {
                         // Cleared before the continuation runs: that may send the next request,
                         // whose watcher then takes this place, or may end in this object's
                         // deletion. Nothing here touches a member afterwards. The watcher is
                         // deleted later because it is still emitting its signal.
                         m_call.clear();
                         done->deleteLater();
                         then(done->reply());
                     });
}

void WalletOpen::opened(const QDBusMessage &reply)
{
    // Only a proper reply with a negative handle counts as a refusal, such as -1. A handle of 0 or
    // more, an error reply or an empty one goes on to the job.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toInt() < 0) {
        // The user refused (or the daemon is switched off): QtKeychain's
        // job would only ask once more.
        qCWarning(UsageCore::lcAuth).noquote() << QStringLiteral("KDE Wallet was not opened");
        // Set before end(), since the finished handler may ask for error() at once.
        m_refused = true;
        end();
        return;
    }
    // Open; or no answer within the wait, when QtKeychain's job goes on as
    // it would have without us.
    startJob();
}

void WalletOpen::startJob()
{
    m_job->start();
}

void WalletOpen::end()
{
    // A copy: the call may delete this.
    const std::function<void()> finished = m_finished;
    if (finished)
        finished();
}

int WalletOpen::error() const
{
    return m_refused ? int(Net::KeyringError::accessDenied) : m_job->error();
}

QString WalletOpen::errorString() const
{
    return m_refused ? Tr::tr("KDE Wallet was not opened.") : m_job->errorString();
}

QString WalletOpen::text() const
{
    return m_refused ? QString() : m_job->text();
}

} // namespace Auth
