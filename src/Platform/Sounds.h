#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {

// The desktop's sound theme: the alert sounds a user can pick and a way to
// play one. Names are file names of the sound folder without ".oga".
class Sounds {
public:
    // Starts a program with an argument list; true when it started.
    using Runner = std::function<bool(const QString &program, const QStringList &arguments)>;

    // The freedesktop sound folder, canberra-gtk-play found on PATH, and a
    // detached QProcess as runner.
    Sounds();
    // The same with another sound folder (empty: the freedesktop one).
    explicit Sounds(const QString &folder);
    // Tests point these at their own folder, program and runner. An empty
    // program means no player is installed.
    Sounds(QString folder, QString player, Runner runner);

    static QString defaultFolder(); // "/usr/share/sounds/freedesktop/stereo"
    // The sound played for the choice "default".
    static QString defaultSoundName(); // "message-new-instant"

    // The safe names of the "*.oga" files in the folder, without the
    // extension, in plain string order; an unreadable folder gives none.
    QStringList list() const;
    // True when the name is safe and listed.
    bool isAvailable(const QString &name) const;
    // Whether a name may reach the player or a notification server at all:
    // ^[A-Za-z0-9._-]+$ (no "/", no leading "-").
    static bool isSafeName(const QString &name);
    // "default" plays defaultSoundName(). A name that is unsafe or not
    // listed, or a missing player, plays nothing. True when the player was
    // started.
    bool play(const QString &name) const;

    const QString &folder() const { return m_folder; }
    const QString &player() const { return m_player; }

private:
    QString m_folder;
    QString m_player;
    Runner m_runner;
};

} // namespace Platform
