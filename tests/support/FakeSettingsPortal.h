#pragma once

#include <QDBusVirtualObject>
#include <QString>

// A stand-in for the desktop portal's Settings interface on the test's
// private session bus (org.freedesktop.portal.Desktop), with its own bus
// connection: it answers Read, ReadOne and ReadAll for the colour scheme of
// "org.freedesktop.appearance" and sends SettingChanged when the test
// changes it.
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    // 0 no preference, 1 dark, 2 light.
    explicit FakeSettingsPortal(uint colorScheme);
    ~FakeSettingsPortal() override;

    // Whether it holds the portal's name.
    bool isRegistered() const { return m_registered; }
    int reads() const { return m_reads; }
    // A new value, told with SettingChanged.
    void setColorScheme(uint colorScheme);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    uint m_colorScheme;
    bool m_registered = false;
    int m_reads = 0;
};
