#pragma once

#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <chrono>
#include <memory>

// A stand-in for KDE's wallet daemon on the test's private session bus
// (org.kde.kwalletd5 and org.kde.kwalletd), answering the calls QtKeychain
// makes. It can be locked: then it holds every request to open the wallet
// unanswered, as the real daemon does while it asks the user for the
// wallet's password or to create a wallet, until unlock(). It serves the
// bus from a thread of its own, so blocking calls of the test's thread get
// their answers. It can also answer each request to open the wallet only
// after a delay of real time (a user who takes that long), or give up on
// requests as D-Bus does when the daemon has not answered within its reply
// time (25 s) while its prompt stays open. As the real daemon, it says
// walletOpened when its prompt is answered and the wallet opens. A test
// using it sets XDG_CURRENT_DESKTOP=KDE and KDE_SESSION_VERSION=5 before the
// first keyring job.
class FakeKWallet {
public:
    FakeKWallet();
    ~FakeKWallet();

    // Sets the variables by which QtKeychain tells a Plasma 5 session, where
    // it looks for KDE's wallet first.
    static void actAsPlasmaSession();
    // What the test bus starts when asked for org.kde.kwalletd5 (a command
    // line; the bus starts nothing for it otherwise); false when the bus
    // refused. stopDaemonStartedOnDemand() ends what it started.
    static bool startOnDemand(const QString &commandLine);
    static void stopDaemonStartedOnDemand();

    // Whether the names were taken on the bus.
    bool isRegistered() const { return m_registered; }

    void lock();
    // Answers the held requests, and later ones at once; when a request
    // came while it was locked (its prompt showed), first says walletOpened.
    void unlock();
    // Requests to open the wallet held so far, and answered in all.
    int heldOpens() const;
    int opens() const;
    // Every request to open the wallet: the window it names as the parent of
    // the prompt, and the application asking.
    struct OpenRequest {
        qint64 window = 0;
        QString appId;
    };
    QList<OpenRequest> openRequests() const;
    // The held requests end as D-Bus ends them when the prompt outlives their
    // reply time (NoReply); the prompt stays open, the wallet locked.
    void giveUpOnHeldOpens();
    // The user refuses the prompt: the held requests are answered -1, and
    // the wallet stays locked.
    void refuseHeldOpens();
    // The wallet answers `delay` of real time after the next request to open
    // it (a user who takes that long over its prompt): it is locked until
    // then, holding every request that comes meanwhile.
    void setOpenDelay(std::chrono::milliseconds delay);
    // The next `count` requests to open the wallet end at once with D-Bus's
    // NoReply error, as when the daemon's prompt outlived the caller's reply
    // time.
    void giveUpOnOpens(int count);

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
    // A request came while locked: the prompt shows until unlock().
    bool m_prompting = false;
    QList<QDBusMessage> m_held;
    QList<OpenRequest> m_openRequests;
    bool m_holdWrites = false;
    QList<QDBusMessage> m_heldWrites;
    int m_opens = 0;
    std::chrono::milliseconds m_openDelay{0};
    int m_givingUp = 0;
    QHash<QString, QString> m_passwords;
};
