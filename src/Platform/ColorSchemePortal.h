#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace Platform {

// The desktop's light or dark preference as the Settings portal tells it
// ("color-scheme" of "org.freedesktop.appearance"): asked once with an
// asynchronous call, then followed through the portal's SettingChanged
// signal. Without a portal (or before it answers) there is no scheme.
class ColorSchemePortal : public QObject {
    Q_OBJECT
public:
    // The portal's values.
    enum class Scheme { noPreference = 0, dark = 1, light = 2 };

    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString group = QStringLiteral("org.freedesktop.appearance");
    static inline const QString key = QStringLiteral("color-scheme");

    explicit ColorSchemePortal(const QDBusConnection &bus, QObject *parent = nullptr);

    // Subscribes to the portal's changes and asks for the value; without a
    // bus nothing happens. Calling it again does nothing.
    void start();
    // The last answer, or nothing.
    std::optional<Scheme> scheme() const { return m_scheme; }

    // A value as the portal sends it (a number, possibly wrapped in
    // variants); anything else counts as no preference.
    static Scheme fromValue(const QVariant &value);

Q_SIGNALS:
    // The scheme arrived or changed.
    void schemeChanged();

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void take(Scheme scheme);

    QDBusConnection m_bus;
    std::optional<Scheme> m_scheme;
    bool m_started = false;
    // A change came before the answer to the first question: that answer
    // may be older.
    bool m_changed = false;
};

} // namespace Platform
