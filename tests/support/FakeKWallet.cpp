#include "FakeKWallet.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QMutexLocker>

namespace {

const QString connectionName = QStringLiteral("tallybird-fake-kwallet");
constexpr int walletHandle = 7;

QString itemKey(const QString &folder, const QString &key)
{
    return folder + QLatin1Char('\n') + key;
}

} // namespace

class FakeKWallet::Service final : public QDBusVirtualObject {
public:
    explicit Service(FakeKWallet *owner) : m_owner(owner) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        const auto arg = [&](int i) { return i < args.size() ? args[i].toString() : QString(); };
        QVariant answer;
        {
            QMutexLocker locker(&m_owner->m_lock);
            if (member == u"networkWallet" || member == u"localWallet") {
                answer = QStringLiteral("kdewallet");
            } else if (member == u"isEnabled" || member == u"isOpen") {
                answer = true;
            } else if (member == u"open") {
                ++m_owner->m_opens;
                if (m_owner->m_locked) {
                    m_owner->m_held.append(message);
                    return true;
                }
                answer = walletHandle;
            } else if (member == u"entryType") {
                answer = m_owner->m_passwords.contains(itemKey(arg(1), arg(2))) ? 1 : 0;
            } else if (member == u"hasEntry") {
                answer = m_owner->m_passwords.contains(itemKey(arg(1), arg(2)));
            } else if (member == u"hasFolder" || member == u"createFolder") {
                answer = true;
            } else if (member == u"readPassword") {
                answer = m_owner->m_passwords.value(itemKey(arg(1), arg(2)));
            } else if (member == u"writePassword") {
                if (m_owner->m_holdWrites) {
                    m_owner->m_heldWrites.append(message);
                    return true;
                }
                m_owner->m_passwords.insert(itemKey(arg(1), arg(2)), arg(3));
                answer = 0;
            } else if (member == u"removeEntry") {
                m_owner->m_passwords.remove(itemKey(arg(1), arg(2)));
                answer = 0;
            } else if (member == u"close") {
                answer = 0;
            }
        }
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
    m_thread.start();
    m_service->moveToThread(&m_thread);
    // The bus connection and the object are set up on the service's thread,
    // so that calls reach it there.
    QMetaObject::invokeMethod(
        m_service.get(),
        [this] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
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
    m_thread.wait();
}

void FakeKWallet::lock()
{
    QMutexLocker locker(&m_lock);
    m_locked = true;
}

void FakeKWallet::unlock()
{
    QList<QDBusMessage> held;
    {
        QMutexLocker locker(&m_lock);
        m_locked = false;
        held.swap(m_held);
    }
    answer(held, QVariant(walletHandle));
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

QString FakeKWallet::password(const QString &folder, const QString &key) const
{
    QMutexLocker locker(&m_lock);
    return m_passwords.value(itemKey(folder, key));
}

void FakeKWallet::setPassword(const QString &folder, const QString &key, const QString &value)
{
    QMutexLocker locker(&m_lock);
    m_passwords.insert(itemKey(folder, key), value);
}
