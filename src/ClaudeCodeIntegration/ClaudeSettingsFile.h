#pragma once

#include "UsageCore/Error.h"
#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace ClaudeCodeIntegration {

// The one careful reader and editor of a Claude Code "settings.json": a
// missing or blank file is an empty object, a file that is not a JSON object
// is never touched, an edit is written only when it changed the parsed
// content, a time-stamped backup is made first (never overwriting an older
// one), and the file is replaced atomically.
class ClaudeSettingsFile {
public:
    class Failure : public UsageCore::Error {
    public:
        enum class Kind { notAnObject };
        Failure(Kind kind, QString path) : m_kind(kind), m_path(std::move(path)) {}
        static Failure notAnObject(QString path) { return Failure(Kind::notAnObject, std::move(path)); }
        Kind kind() const { return m_kind; }
        const QString &path() const { return m_path; }
        // "%1 isn't a JSON object, so it was left unchanged. Fix or remove it, then try again."
        QString description() const override;
        friend bool operator==(const Failure &a, const Failure &b) { return a.m_kind == b.m_kind && a.m_path == b.m_path; }

    private:
        Kind m_kind;
        QString m_path;
    };

    using Edit = std::function<void(QJsonObject &)>;

    explicit ClaudeSettingsFile(QString path) : m_path(std::move(path)) {}
    // "settings.json" in the folder.
    static ClaudeSettingsFile forConfigDirectory(const QString &configDirectory);
    // <home>/.claude; no environment variable is consulted.
    static QString defaultConfigDirectory();

    const QString &path() const { return m_path; }

    // The content: {} when the file is missing or only blanks, tabs and line
    // breaks. Throws FileError (unreadable) or Failure (not a JSON object).
    QJsonObject read() const;

    // Applies the edit to a copy of the content and, when the result differs,
    // backs the existing file up and writes the result (pretty, sorted keys,
    // slashes unescaped, one final line feed). Returns the backup's path, or
    // none when there was no file or nothing changed. Throws what read(),
    // the edit, the backup, the folder creation or the write throw; the
    // settings file is then unchanged.
    std::optional<QString> update(UsageCore::Timestamp now, const Edit &edit,
                                  const QTimeZone &zone = QTimeZone::systemTimeZone()) const;

    // "yyyyMMdd-HHmmss" of the time in the zone, digits 0–9 whatever the locale.
    static QString stamp(UsageCore::Timestamp now, const QTimeZone &zone = QTimeZone::systemTimeZone());

private:
    QString m_path;
};

} // namespace ClaudeCodeIntegration
