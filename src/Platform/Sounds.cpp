/*
 * Lists the ".oga" files of a folder and plays one by handing its bare name to an external player.
 * A play request has to pass isSafeName() and appear in a fresh listing before the runner is
 * called. Nothing is cached, so files added or removed count at the next call.
 */
#include "Platform/Sounds.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace Platform {

namespace {

bool startDetached(const QString &program, const QStringList &arguments)
{
    // The null devices keep the player off this application's terminal. A detached child outlives
    // the local QProcess, and its arguments go as a list with no shell between.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace

Sounds::Sounds()
    : Sounds(QString())
{
}

// findExecutable() gives an empty string when the program is not on PATH, which play() takes as no
// player.
Sounds::Sounds(const QString &folder)
    : Sounds(folder.isEmpty() ? defaultFolder() : folder,
             QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play")), &startDetached)
{
}

Sounds::Sounds(QString folder, QString player, Runner runner)
    : m_folder(std::move(folder)), m_player(std::move(player)), m_runner(std::move(runner))
{
}

QString Sounds::defaultFolder()
{
    return QStringLiteral("/usr/share/sounds/freedesktop/stereo");
}

QString Sounds::defaultSoundName()
{
    return QStringLiteral("message-new-instant");
}

bool Sounds::isSafeName(const QString &name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]+")),
        QRegularExpression::UseUnicodePropertiesOption);
    // "$" of an anchored pattern also matches before a final line feed.
    if (name.isEmpty() || name.contains(QLatin1Char('\n')))
        return false;
    // A name starting with "-" would read as an option of the player.
    if (name.startsWith(QLatin1Char('-')))
        return false;
    return pattern.match(name).hasMatch();
}

QStringList Sounds::list() const
{
    static const QString suffix = QStringLiteral(".oga");
    QStringList names;
    const QDir dir(m_folder);
    if (!dir.exists())
        return names;
    const QStringList files = dir.entryList({QStringLiteral("*.oga")}, QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QString &file : files) {
        // The wildcard filter ignores case by default, so "Bell.OGA" gets this far; it is dropped
        // because the suffix must match exactly.
        if (!file.endsWith(suffix))
            continue;
        const QString name = file.chopped(suffix.size());
        if (isSafeName(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Sounds::isAvailable(const QString &name) const
{
    return isSafeName(name) && list().contains(name);
}

bool Sounds::play(const QString &name) const
{
    // The default sound goes through the same checks as a chosen one, so it plays nothing when the
    // folder lacks it.
    const QString sound = name == QLatin1String("default") ? defaultSoundName() : name;
    if (m_player.isEmpty() || !m_runner || !isAvailable(sound))
        return false;
    // With "-i" the player looks the sound up by its id in the sound theme; the folder's path is
    // not passed on.
    return m_runner(m_player, {QStringLiteral("-i"), sound});
}

} // namespace Platform
