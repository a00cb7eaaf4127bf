#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCoreApplication;
class QSettings;

namespace AppUI {

// The application's own interface language: the languages it ships, the
// user's override (the user default "language"), the language this run
// uses, and the restart that makes a new choice take effect.
class AppLanguage {
public:
    // Starts a detached program with arguments; true when it started.
    using ProcessStarter = std::function<bool(const QString &program, const QStringList &arguments)>;

    // `defaults` null: the application's user defaults. `shipped` none: the
    // translations compiled into the program.
    explicit AppLanguage(std::shared_ptr<QSettings> defaults = {},
                         std::optional<QStringList> shipped = std::nullopt);

    // "en" first, then the shipped codes by their own names (plain,
    // case-sensitive string order).
    QStringList available() const;
    // The language's name in that language, each word capitalised; the code
    // when it has no name.
    static QString name(const QString &code);

    // The override, or none when it is missing, empty or not a text.
    std::optional<QString> chosen() const;
    // A code stores it; none removes the override. Takes effect at the next start.
    void setChosen(const std::optional<QString> &code);

    // The language this run loaded, captured once at start ("en" when none).
    QString current() const;
    // The language a start with this override (none: the system's
    // languages) would load: the override or the first system language
    // that ships, else "en".
    QString resolved(const std::optional<QString> &choice) const;

    // The codes of the translations in ":/i18n" ("tallybird_<code>.qm").
    static QStringList shippedCodes();

    // Before any widget exists: installs the translations for the override
    // or, without one, the first system language that ships, and captures
    // the language of this run. Returns it.
    static QString installTranslations(QCoreApplication &application, QSettings &defaults);
    // On a system whose locale is C or POSIX, makes the language's locale
    // the default one, so dates and numbers follow the interface language;
    // true when it did. installTranslations() calls it.
    static bool followLanguageOnNeutralSystem(const QString &code, const QLocale &system = QLocale::system());
    // The language captured at start ("en" until installTranslations ran).
    static QString launchedLanguage();
    // For tests.
    static void setLaunchedLanguage(const QString &code);

    // "while /bin/kill -0 <pid> 2>/dev/null; do /bin/sleep 0.2; done; exec \"$0\""
    static QString relaunchScript(qint64 pid);
    // Starts "/bin/sh -c <script> <program path>", which starts the program
    // again once this process has ended; only when it started, asks the
    // application to quit. The path is the script's $0, never part of its
    // text. Returns whether the shell started.
    static bool relaunch(const ProcessStarter &starter = {}, const std::function<void()> &quit = {});

private:
    // The first of `wanted` that ships (by full code, then by language), or
    // "en" when English comes first or none ships.
    static QString pick(const QStringList &wanted, const QStringList &shipped);

    std::shared_ptr<QSettings> m_defaults;
    QStringList m_shipped;
};

} // namespace AppUI
