#include "Auth/KeyringNotice.h"

#include "UsageCore/Log.h"

#include <QThread>

namespace Auth {

KeyringNotice *KeyringNotice::instance()
{
    // Never deleted: it is told about keyring jobs that may end at any time.
    static KeyringNotice *notice = new KeyringNotice;
    Q_ASSERT(QThread::currentThread() == notice->thread());
    return notice;
}

void KeyringNotice::gaveUp()
{
    instance()->m_gaveUp = true;
}

void KeyringNotice::answered()
{
    KeyringNotice *notice = instance();
    if (!notice->m_gaveUp)
        return;
    notice->m_gaveUp = false;
    qCInfo(UsageCore::lcAuth).noquote() << QStringLiteral("The keyring answers again");
    // From the event loop: this may be called inside a keyring job's answer.
    QMetaObject::invokeMethod(notice, [notice] { Q_EMIT notice->answeredAgain(); }, Qt::QueuedConnection);
}

} // namespace Auth
