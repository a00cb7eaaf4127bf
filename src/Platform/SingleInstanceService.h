#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>

namespace Platform {

// The running copy's door on the session bus, beside its instance lock: the
// name "com.brackenfold.tallybird" with one method, Show(), which a second
// start calls to bring the running copy forward before it quits. Only a
// caller of the same user is heard.
class SingleInstanceService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brackenfold.tallybird.Instance")
public:
    static inline const QString serviceName = QStringLiteral("com.brackenfold.tallybird");
    static inline const QString objectPath = QStringLiteral("/com/brackenfold/tallybird");
    static inline const QString interfaceName = QStringLiteral("com.brackenfold.tallybird.Instance");

    // `onShow` runs on this object's thread after the caller got its answer.
    explicit SingleInstanceService(std::function<void()> onShow, QObject *parent = nullptr);
    ~SingleInstanceService() override;
    SingleInstanceService(const SingleInstanceService &) = delete;
    SingleInstanceService &operator=(const SingleInstanceService &) = delete;

    // Exports the method and takes the name. False, with error() saying
    // why, without a session bus or when the name is held already.
    bool listen();
    bool isListening() const { return m_listening; }
    const QString &error() const { return m_error; }

    // For a second start: asks the copy holding the name to show itself,
    // waiting at most `timeoutMs`. False, with `error` set, when nothing
    // answered or the call was refused.
    static bool showRunningCopy(int timeoutMs, QString *error = nullptr);

public Q_SLOTS:
    Q_SCRIPTABLE void Show();

private:
    std::function<void()> m_onShow;
    QDBusConnection m_connection{QString()};
    bool m_listening = false;
    QString m_error;
};

} // namespace Platform
