/*
 * Plays the wallet daemon on D-Bus from a thread of its own, while the test's thread changes its
 * state through the public methods. The two sides meet in the fields guarded by m_lock. A call
 * that must wait is kept as its message, and a later method sends the reply over the named
 * connection. Construction returns once registration has been tried; destruction first answers
 * whatever is held, then takes the connection down and stops the thread.
 */
#include "FakeKWallet.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>

#include <utility>

#include <signal.h>

namespace {

// The name lets methods on either thread reach the connection opened on the service's thread,
// without passing an object around.
const QString connectionName = QStringLiteral("tallybird-fake-kwallet");
// Both an immediate open and unlock() answer with this handle; a refused prompt answers -1
// instead.
constexpr int walletHandle = 7;

// The line feed keeps the parts apart: "ab" with "c" and "a" with "bc" would otherwise share one
// key.
QString itemKey(const QString &folder, const QString &key)
{
    return folder + QLatin1Char('\n') + key;
}

} // namespace

// Receives every call to the registered paths and tells them apart by member name alone, without
// looking at the interface. Its state lives in the owner, so it must not outlive it.
class FakeKWallet::Service final : public QDBusVirtualObject {
public:
    explicit Service(FakeKWallet *owner) : m_owner(owner) {}

    QString introspect(const QString &) const override { return {}; }

    // Runs on the service's thread. A branch either sets `answer`, which is sent at the end, or
    // returns early because the call was held or already got an error. It returns true in each
    // case, which tells Qt that the message has been dealt with.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        // A missing argument reads as an empty string instead of running past the list.
        const auto arg = [&](int i) { return i < args.size() ? args[i].toString() : QString(); };
        QVariant answer;
        {
            // The lock ends with this block, so the ordinary reply at the bottom goes out without
            // it.
            QMutexLocker locker(&m_owner->m_lock);
            if (member == u"networkWallet" || member == u"localWallet") {
                answer = QStringLiteral("kdewallet");
            } else if (member == u"isEnabled" || member == u"isOpen") {
                answer = true;
            } else if (member == u"open") {
                // Counting and recording come before any decision, so opens that are then held or
                // failed are included.
                ++m_owner->m_opens;
                m_owner->m_openRequests.append({args.value(1).toLongLong(), arg(2)});
                // This comes before the delay and the lock are looked at. After giveUpOnOpens(2)
                // two opens fail at once, and the third is the first that can start a set delay.
                if (m_owner->m_givingUp > 0) {
                    --m_owner->m_givingUp;
                    connection.send(message.createErrorReply(
                        QDBusError::NoReply, QStringLiteral("Did not receive a reply (the wallet's prompt is open).")));
                    return true;
                }
                if (m_owner->m_openDelay.count() > 0) {
                    // The prompt opens; the user answers it later.
                    m_owner->m_locked = true;
                    // The exchange zeroes the delay, so only this open starts a timer. With 200 ms
                    // set, a second open after 50 ms finds the wallet locked, and both are
                    // answered at 200 ms. unlock() takes m_lock itself, which works because the
                    // timer fires from the event loop, after this call has let go of it.
                    QTimer::singleShot(std::exchange(m_owner->m_openDelay, {}), this, [owner = m_owner] {
                        owner->unlock();
                    });
                }
                if (m_owner->m_locked) {
                    m_owner->m_prompting = true;
                    // Keeping the message and sending nothing leaves the caller waiting until a
                    // later method replies to it.
                    m_owner->m_held.append(message);
                    return true;
                }
                answer = walletHandle;
            } else if (member == u"entryType") {
                answer = m_owner->m_passwords.contains(itemKey(arg(1), arg(2))) ? 1 : 0;
            } else if (member == u"hasEntry") {
                answer = m_owner->m_passwords.contains(itemKey(arg(1), arg(2)));
            } else if (member == u"hasFolder" || member == u"createFolder") {
                // Folders are not stored apart from the item keys, so each one is said to exist.
                answer = true;
            } else if (member == u"readPassword") {
                // An absent item gives an empty string, which is still a valid variant and so does
                // not fall into the unknown-method reply below.
                answer = m_owner->m_passwords.value(itemKey(arg(1), arg(2)));
            } else if (member == u"writePassword") {
                if (m_owner->m_holdWrites) {
                    // The message carries the folder, key and value, so releaseWrites() can store
                    // them later; until then reads see the old value.
                    m_owner->m_heldWrites.append(message);
                    return true;
                }
                m_owner->m_passwords.insert(itemKey(arg(1), arg(2)), arg(3));
                answer = 0;
            } else if (member == u"removeEntry") {
                // Removing an item that is not there is answered with 0 as well.
                m_owner->m_passwords.remove(itemKey(arg(1), arg(2)));
                answer = 0;
            } else if (member == u"close") {
                answer = 0;
            }
        }
        // Only a member that no branch knows leaves the variant invalid.
        if (!answer.isValid()) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
            return true;
        }
        connection.send(message.createReply(answer));
        return true;
    }

private:
    FakeKWallet *m_owner;
};

FakeKWallet::FakeKWallet() : m_service(std::make_unique<Service>(this))
{
    // The thread has to be running before the blocking call below, which would otherwise wait
    // forever.
    m_thread.start();
    m_service->moveToThread(&m_thread);
    // The bus connection and the object are set up on the service's thread,
    // so that calls reach it there.
    QMetaObject::invokeMethod(
        m_service.get(),
        [this] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
            // The first step that fails skips the rest, so m_registered is true only with both
            // paths and both names taken. The blocking call makes the result readable as soon as
            // the constructor returns.
            bool ok = bus.isConnected();
            ok = ok && bus.registerVirtualObject(QStringLiteral("/modules/kwalletd5"), m_service.get());
            ok = ok && bus.registerVirtualObject(QStringLiteral("/modules/kwalletd"), m_service.get());
            ok = ok && bus.registerService(QStringLiteral("org.kde.kwalletd5"));
            ok = ok && bus.registerService(QStringLiteral("org.kde.kwalletd"));
            m_registered = ok;
        },
        Qt::BlockingQueuedConnection);
}

FakeKWallet::~FakeKWallet()
{
    // Held callers get their replies while the connection still exists; after the teardown below
    // there would be no way to send them.
    unlock();
    releaseWrites();
    QMetaObject::invokeMethod(
        m_service.get(),
        [] {
            QDBusConnection bus(connectionName);
            bus.unregisterService(QStringLiteral("org.kde.kwalletd5"));
            bus.unregisterService(QStringLiteral("org.kde.kwalletd"));
            bus.unregisterObject(QStringLiteral("/modules/kwalletd5"));
            bus.unregisterObject(QStringLiteral("/modules/kwalletd"));
            QDBusConnection::disconnectFromBus(connectionName);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    // Once the thread has ended, no call or timer can reach the service, and the members can be
    // destroyed.
    m_thread.wait();
}

void FakeKWallet::actAsPlasmaSession()
{
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qputenv("KDE_SESSION_VERSION", "5");
    qputenv("KDE_FULL_SESSION", "true");
}

bool FakeKWallet::startOnDemand(const QString &commandLine)
{
    // tests/dbus/services/org.kde.kwalletd5.service runs this variable.
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    // Without this registration the map could not be marshalled as the string-to-string dictionary
    // that the bus method takes.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QMap<QString, QString> environment;
    environment.insert(QStringLiteral("TALLYBIRD_TEST_KWALLETD5"), commandLine);
    update << QVariant::fromValue(environment);
    return QDBusConnection::sessionBus().call(update).type() == QDBusMessage::ReplyMessage;
}

void FakeKWallet::stopDaemonStartedOnDemand()
{
    // Asks the bus who owns the name; with no owner the reply is invalid and nothing is signalled.
    // Call it only while no FakeKWallet of this process holds the name, as the signal goes to
    // whichever process does.
    const QDBusReply<uint> pid =
        QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.kde.kwalletd5"));
    if (pid.isValid())
        ::kill(pid_t(pid.value()), SIGTERM);
}

// Affects later opens only: reading and writing passwords do not look at this flag.
void FakeKWallet::lock()
{
    QMutexLocker locker(&m_lock);
    m_locked = true;
}

// May run on the test's thread or, after a delay, on the service's. The state is taken under the
// lock and the messages are sent outside it. Swapping the list out means that two overlapping
// calls cannot answer the same request twice.
void FakeKWallet::unlock()
{
    QList<QDBusMessage> held;
    bool opened = false;
    {
        QMutexLocker locker(&m_lock);
        m_locked = false;
        opened = std::exchange(m_prompting, false);
        held.swap(m_held);
    }
    // As the real daemon: the signal, then the answers.
    if (opened) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/modules/kwalletd5"),
                                                         QStringLiteral("org.kde.KWallet"),
                                                         QStringLiteral("walletOpened"));
        signal << QStringLiteral("kdewallet");
        QDBusConnection(connectionName).send(signal);
    }
    answer(held, QVariant(walletHandle));
}

// m_prompting and m_locked stay as they are, so a later unlock() still sends walletOpened even
// with no request left to answer.
void FakeKWallet::giveUpOnHeldOpens()
{
    QList<QDBusMessage> held;
    {
        QMutexLocker locker(&m_lock);
        held.swap(m_held);
    }
    QDBusConnection bus(connectionName);
    for (const QDBusMessage &message : std::as_const(held)) {
        bus.send(message.createErrorReply(QDBusError::NoReply,
                                          QStringLiteral("Did not receive a reply (the wallet's prompt is open).")));
    }
}

void FakeKWallet::refuseHeldOpens()
{
    QList<QDBusMessage> held;
    {
        QMutexLocker locker(&m_lock);
        // With the prompt gone, a later unlock() sends no walletOpened unless another open has
        // come meanwhile.
        m_prompting = false;
        held.swap(m_held);
    }
    answer(held, QVariant(-1));
}

QList<FakeKWallet::OpenRequest> FakeKWallet::openRequests() const
{
    QMutexLocker locker(&m_lock);
    return m_openRequests;
}

void FakeKWallet::holdWrites()
{
    QMutexLocker locker(&m_lock);
    m_holdWrites = true;
}

void FakeKWallet::releaseWrites()
{
    QList<QDBusMessage> held;
    {
        QMutexLocker locker(&m_lock);
        m_holdWrites = false;
        held.swap(m_heldWrites);
        // Stored in order of arrival, so the last write to a key wins, and before the replies go
        // out, so a caller that has its answer can read the value back.
        for (const QDBusMessage &message : std::as_const(held)) {
            const QVariantList args = message.arguments();
            m_passwords.insert(itemKey(args.value(1).toString(), args.value(2).toString()), args.value(3).toString());
        }
    }
    answer(held, QVariant(0));
}

void FakeKWallet::answer(const QList<QDBusMessage> &held, const QVariant &value)
{
    QDBusConnection bus(connectionName);
    for (const QDBusMessage &message : held)
        bus.send(message.createReply(value));
}

int FakeKWallet::heldWrites() const
{
    QMutexLocker locker(&m_lock);
    return m_heldWrites.size();
}

// Falls back to 0 once the held opens are answered or given up, while opens() only grows.
int FakeKWallet::heldOpens() const
{
    QMutexLocker locker(&m_lock);
    return m_held.size();
}

int FakeKWallet::opens() const
{
    QMutexLocker locker(&m_lock);
    return m_opens;
}

void FakeKWallet::setOpenDelay(std::chrono::milliseconds delay)
{
    QMutexLocker locker(&m_lock);
    m_openDelay = delay;
}

// Sets the count rather than adding to it: 3 followed by 1 leaves one failure, and 0 cancels the
// rest.
void FakeKWallet::giveUpOnOpens(int count)
{
    QMutexLocker locker(&m_lock);
    m_givingUp = count;
}

QString FakeKWallet::password(const QString &folder, const QString &key) const
{
    QMutexLocker locker(&m_lock);
    return m_passwords.value(itemKey(folder, key));
}

// Stores at once, even while writes coming over the bus are held.
void FakeKWallet::setPassword(const QString &folder, const QString &key, const QString &value)
{
    QMutexLocker locker(&m_lock);
    m_passwords.insert(itemKey(folder, key), value);
}
