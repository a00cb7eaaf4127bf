/*
 * Switches launch at login by writing or deleting one desktop file, and tells the state by reading
 * that file back. No state is cached: status() and setEnabled() both parse the file with
 * desktopEntry() and look for the marker key before they count it as ours. To turn on,
 * setEnabled() takes the text from desktopFile(), whose Exec line comes from execValue(), and puts
 * it in place with a rename. A failed switch throws LoginItemError; a failed read in status()
 * gives notRegistered.
 */
#include "Platform/LoginItem.h"

#include "Platform/RegularPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

namespace Platform {

namespace {

Q_LOGGING_CATEGORY(lcLoginItem, "com.brackenfold.tallybird.settings", QtInfoMsg)

// A desktop file is small; anything larger is not ours.
constexpr qsizetype maxFileBytes = 1 << 20;

// Written by desktopFile() and looked up by status() and setEnabled(). If it changes, files
// already written count as foreign: they read as not registered and cannot be switched.
const QString ownMarkerKey = QStringLiteral("X-Tallybird-Autostart");

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F))
            return true;
    }
    return false;
}

// The key=value lines of the [Desktop Entry] group.
QHash<QString, QString> desktopEntry(const QByteArray &contents)
{
    QHash<QString, QString> values;
    bool inEntry = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other group header ends the entry, so keys of an action group are not mixed in.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines without '=' and lines with nothing before it.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of duplicate keys wins.
        if (!values.contains(key))
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace

LoginItem::~LoginItem() = default;

XdgLoginItem::XdgLoginItem(QString desktopFilePath, QString executablePath)
    : m_desktopFilePath(desktopFilePath.isEmpty() ? defaultDesktopFilePath() : std::move(desktopFilePath)),
      m_executablePath(executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executablePath))
{
}

QString XdgLoginItem::defaultDesktopFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/com.brackenfold.tallybird.desktop");
}

QString XdgLoginItem::execValue(const QString &executablePath)
{
    // A newline in the path would end the Exec line and start another key.
    if (hasControlCharacter(executablePath))
        throw LoginItemError(QStringLiteral("the program path holds a control character"));
    // Two layers, in this order: quoting for the Exec argument, then escaping for the desktop
    // file's string value. The path /opt/a$b 5% becomes "/opt/a\$b 5%" and then "/opt/a\\$b 5%%";
    // a backslash in the path ends up as four.
    QString quoted;
    quoted.reserve(executablePath.size() + 2);
    quoted += u'"';
    for (const QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    QString value;
    value.reserve(quoted.size() * 2);
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

QByteArray XdgLoginItem::desktopFile(const QString &executablePath)
{
    // One arg() call fills both places in a single pass. The path /opt/%2 arrives here as
    // /opt/%%2, and a second, chained arg() would put the marker key into it.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tallybird\n"
                                        "Exec=%1\n"
                                        "%2=true\n")
                             .arg(execValue(executablePath), ownMarkerKey);
    return text.toUtf8();
}

LoginItem::Status XdgLoginItem::status() const
{
    QString reason;
    const auto contents = RegularPath::read(m_desktopFilePath, maxFileBytes, &reason);
    if (!contents) {
        // A missing file leaves the reason empty and is no cause for a warning.
        if (!reason.isEmpty())
            qCWarning(lcLoginItem).noquote()
                << QStringLiteral("Launch at login: %1 is left alone: %2").arg(m_desktopFilePath, reason);
        return Status::notRegistered;
    }
    const QHash<QString, QString> entry = desktopEntry(*contents);
    if (entry.value(ownMarkerKey) != QLatin1String("true"))
        return Status::notRegistered;
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return Status::notRegistered;
    return Status::enabled;
}

void XdgLoginItem::setEnabled(bool enabled)
{
    const QFileInfo info(m_desktopFilePath);
    bool ours = false;
    // exists() follows symlinks and is false for one that leads nowhere, so the link itself is
    // asked about too.
    if (info.exists() || info.isSymLink()) {
        // A FIFO, a device or a symlink that leads nowhere is never opened
        // for writing, nor replaced.
        if (const auto refusal = RegularPath::writeRefusalAt(m_desktopFilePath))
            throw LoginItemError(QStringLiteral("%1 was left alone: %2.").arg(m_desktopFilePath, *refusal));
        QString reason;
        if (const auto contents = RegularPath::read(m_desktopFilePath, maxFileBytes, &reason))
            ours = desktopEntry(*contents).value(ownMarkerKey) == QLatin1String("true");
        if (!ours)
            throw LoginItemError(QStringLiteral("%1 already exists and wasn't made by Tallybird, so it was left alone.")
                                     .arg(m_desktopFilePath));
    }
    // With no file there, turning off has nothing to do and succeeds.
    if (!enabled) {
        if (ours && !QFile::remove(m_desktopFilePath))
            throw LoginItemError(QStringLiteral("couldn't remove %1").arg(m_desktopFilePath));
        return;
    }
    // Built before the folder is made, so a path that execValue() refuses leaves the disk
    // untouched.
    const QByteArray contents = desktopFile(m_executablePath);
    if (!QDir().mkpath(info.absolutePath()))
        throw LoginItemError(QStringLiteral("couldn't create %1").arg(info.absolutePath()));
    QSaveFile file(m_desktopFilePath);
    // With the fallback on, QSaveFile could write straight into the target when it cannot make a
    // temporary file beside it, and an interrupted write would leave half a file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        throw LoginItemError(QStringLiteral("couldn't write %1: %2").arg(m_desktopFilePath, file.errorString()));
    }
    if (file.write(contents) != contents.size()) {
        // Taken first, because cancelWriting() sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw LoginItemError(QStringLiteral("couldn't write %1: %2").arg(m_desktopFilePath, reason));
    }
    if (!file.commit())
        throw LoginItemError(QStringLiteral("couldn't write %1: %2").arg(m_desktopFilePath, file.errorString()));
}

void FakeLoginItem::setEnabled(bool enabled)
{
    // Recorded before the failure check, so failed attempts count as calls too, while the status
    // stays as it was.
    calls.append(enabled);
    if (!failure.isEmpty())
        throw LoginItemError(failure);
    currentStatus = enabled ? Status::enabled : Status::notRegistered;
}

} // namespace Platform
