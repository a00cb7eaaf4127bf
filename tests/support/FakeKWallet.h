#pragma once

#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

// A stand-in for KDE's wallet daemon on the test's private session bus
// (org.kde.kwalletd5 and org.kde.kwalletd), answering the calls QtKeychain
// makes. It can be locked: then it holds every request to open the wallet
// unanswered, as the real daemon does while it asks the user for the
// wallet's password or to create a wallet, until unlock(). It serves the
// bus from a thread of its own, so blocking calls of the test's thread get
// their answers. A test using it sets XDG_CURRENT_DESKTOP=KDE and
// KDE_SESSION_VERSION=5 before the first keyring job (useKdeSession()).
class FakeKWallet {
public:
    // Makes QtKeychain look for KDE's wallet.
    static void useKdeSession()
    {
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "5");
        qputenv("KDE_FULL_SESSION", "true");
    }

    FakeKWallet();
    ~FakeKWallet();

    // Whether the names were taken on the bus.
    bool isRegistered() const { return m_registered; }

    void lock();
    // Answers the held requests, and later ones at once.
    void unlock();
    // Requests to open the wallet held so far, and answered in all.
    int heldOpens() const;
    int opens() const;

    // While held, writes stay unanswered and unstored, as with a daemon
    // that is slow to answer; releaseWrites() stores and answers them.
    void holdWrites();
    void releaseWrites();
    int heldWrites() const;

    // The wallet's passwords by folder (QtKeychain's service) and key.
    QString password(const QString &folder, const QString &key) const;
    void setPassword(const QString &folder, const QString &key, const QString &value);

    class Service;

private:
    friend class Service;
    static void answer(const QList<QDBusMessage> &held, const QVariant &value);
    QThread m_thread;
    std::unique_ptr<Service> m_service;
    bool m_registered = false;

    mutable QMutex m_lock;
    bool m_locked = false;
    QList<QDBusMessage> m_held;
    bool m_holdWrites = false;
    QList<QDBusMessage> m_heldWrites;
    int m_opens = 0;
    QHash<QString, QString> m_passwords;
};
