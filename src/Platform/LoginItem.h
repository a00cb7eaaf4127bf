#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>

namespace Platform {

// A failure to switch the login item on or off, with a text for the log.
class LoginItemError : public std::runtime_error {
public:
    explicit LoginItemError(const QString &description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {
    }
    QString description() const { return m_description; }

private:
    QString m_description;
};

// Whether the application starts when the user logs in.
class LoginItem {
public:
    // The item's state, numbered as the original login-item service
    // numbers it: 1 enabled, 2 waiting for the user's approval.
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    virtual ~LoginItem();
    virtual Status status() const = 0;
    // true registers the item, false unregisters it. Throws LoginItemError.
    virtual void setEnabled(bool enabled) = 0;

    bool isEnabled() const { return status() == Status::enabled; }
    bool needsApproval() const { return status() == Status::requiresApproval; }
};

// The XDG autostart file "$XDG_CONFIG_HOME/autostart/com.brackenfold.tallybird.desktop".
// Enabled means: the file exists, is ours (X-Tallybird-Autostart=true) and
// is not Hidden=true. Approval is never needed. Turning off deletes only our
// own file; a file the user or the desktop made is left alone.
class XdgLoginItem final : public LoginItem {
public:
    // Empty arguments: the standard file and this program's path.
    explicit XdgLoginItem(QString desktopFilePath = {}, QString executablePath = {});

    Status status() const override;
    void setEnabled(bool enabled) override;

    const QString &desktopFilePath() const { return m_desktopFilePath; }

    // "$XDG_CONFIG_HOME/autostart/com.brackenfold.tallybird.desktop".
    static QString defaultDesktopFilePath();
    // The whole file for the program at `executablePath`. Throws
    // LoginItemError when the path holds a control character.
    static QByteArray desktopFile(const QString &executablePath);
    // The Exec= value: the path in double quotes with ", `, $ and \ escaped
    // by a backslash, then every backslash doubled and every % written %%.
    // Throws LoginItemError when the path holds a control character.
    static QString execValue(const QString &executablePath);

private:
    QString m_desktopFilePath;
    QString m_executablePath;
};

// For tests: holds a status, records the calls, can be told to fail.
class FakeLoginItem final : public LoginItem {
public:
    Status status() const override { return currentStatus; }
    void setEnabled(bool enabled) override;

    Status currentStatus = Status::notRegistered;
    // When set, setEnabled throws LoginItemError with this text.
    QString failure;
    QList<bool> calls;
};

} // namespace Platform
