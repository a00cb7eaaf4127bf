/*
 * Chooses the interface language at start and restarts the program when another one is wanted.
 * installTranslations() takes the stored override or the system languages, lets pick() match them
 * against the embedded translations, loads the result and records it in a process-wide value that
 * current() reads. setChosen() changes only the stored override, so the running language stays as
 * it is until relaunch() has started a new process. resolved() uses the same pick(), so it can
 * tell beforehand what a restart would choose.
 */
#include "AppUI/Settings/AppLanguage.h"

#include "Persistence/UserDefaults.h"
#include "UsageCore/Log.h"
#include "UsageEngine/ProviderText.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QTranslator>
#include <algorithm>

#include <unicode/uloc.h>

namespace AppUI {

namespace {

const QString languageKey = QStringLiteral("language");
const QString developmentLanguage = QStringLiteral("en");

// One value shared by the whole process, so every AppLanguage object reports the same running
// language, whichever settings it was built with.
QString &launched()
{
    static QString code = developmentLanguage;
    return code;
}

} // namespace

AppLanguage::AppLanguage(std::shared_ptr<QSettings> defaults, std::optional<QStringList> shipped)
    : m_defaults(defaults ? std::move(defaults)
                          : std::shared_ptr<QSettings>(Persistence::UserDefaults::open())),
      m_shipped(shipped ? *shipped : shippedCodes())
{
}

QStringList AppLanguage::shippedCodes()
{
    QStringList codes;
    // "tallybird_<code>.qm", picked by hand: a name filter would compile
    // (and keep) a regular expression at every start for this one look.
    const QString prefix = QStringLiteral("tallybird_");
    const QString suffix = QStringLiteral(".qm");
    const QStringList files = QDir(QStringLiteral(":/i18n")).entryList(QDir::Files);
    for (const QString &file : files) {
        if (!file.startsWith(prefix) || !file.endsWith(suffix))
            continue;
        // Cuts out what lies between prefix and suffix: "tallybird_de.qm" has 15 characters, less
        // 10 and 3 leaves the 2 of "de". A file named "tallybird_.qm" gives an empty code and is
        // skipped.
        const QString code = file.mid(prefix.size(), file.size() - prefix.size() - suffix.size());
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

QString AppLanguage::name(const QString &code)
{
    const QLocale locale(code);
    // QLocale falls back to C for an unknown code; a name only counts when
    // the code really names that language.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return code;
    // The name of the code itself in its own language: "en" is "English",
    // where QLocale would name its default territory's variant.
    const QByteArray id = code.toUtf8();
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    // The code is passed both as the language to name and as the language to name it in, so "de"
    // gives "Deutsch" and not "German". The returned length is used below, so the text needn't end
    // in a null.
    const int32_t length = uloc_getDisplayName(id.constData(), id.constData(), buffer, 128, &status);
    if (U_FAILURE(status) || length <= 0 || length > 128)
        return code;
    return UsageEngine::ProviderText::capitalized(QString(reinterpret_cast<const QChar *>(buffer), length));
}

// Duplicates, "Base" and "en" are left out before sorting, and "en" is put back in front. Shipped
// codes fr, de, en and Base come out as en, de, fr, since "Deutsch" sorts before "Français".
QStringList AppLanguage::available() const
{
    QStringList others;
    for (const QString &code : m_shipped) {
        if (code != developmentLanguage && code != QLatin1String("Base") && !others.contains(code))
            others.append(code);
    }
    std::stable_sort(others.begin(), others.end(), [](const QString &a, const QString &b) {
        return QString::compare(name(a), name(b), Qt::CaseSensitive) < 0;
    });
    return QStringList{developmentLanguage} + others;
}

std::optional<QString> AppLanguage::chosen() const
{
    const QVariant value = m_defaults->value(languageKey);
    // A value of another type, such as a list, counts as no override instead of being converted to
    // text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString code = value.toString();
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

void AppLanguage::setChosen(const std::optional<QString> &code)
{
    if (code)
        m_defaults->setValue(languageKey, *code);
    else
        m_defaults->remove(languageKey);
    // Writes the change out now, so that a process started by relaunch() reads the new choice.
    m_defaults->sync();
}

QString AppLanguage::current() const
{
    return launchedLanguage();
}

// The order of `wanted` decides. Codes are compared with underscores, so "pt-BR" is looked up as
// "pt_BR" and then as "pt".
QString AppLanguage::pick(const QStringList &wanted, const QStringList &shipped)
{
    for (const QString &candidate : wanted) {
        const QString normalized = QString(candidate).replace(u'-', u'_');
        // English needs no translation file, so reaching it ends the search. For fr-CH, en-US, de
        // with only "de" shipped the result is "en": neither fr_CH nor fr ships, and the user
        // prefers English to German.
        if (normalized == developmentLanguage || normalized.startsWith(developmentLanguage + u'_'))
            break;
        if (shipped.contains(normalized))
            return normalized;
        const QString language = normalized.section(u'_', 0, 0);
        if (shipped.contains(language))
            return language;
    }
    return developmentLanguage;
}

// An empty choice is treated like none. A choice that doesn't ship gives "en" and doesn't fall
// through to the system languages.
QString AppLanguage::resolved(const std::optional<QString> &choice) const
{
    if (choice && !choice->isEmpty())
        return pick({*choice}, m_shipped);
    return pick(QLocale::system().uiLanguages(), m_shipped);
}

QString AppLanguage::launchedLanguage()
{
    return launched();
}

void AppLanguage::setLaunchedLanguage(const QString &code)
{
    // An empty code is stored as "en", so launchedLanguage() never returns an empty text.
    launched() = code.isEmpty() ? developmentLanguage : code;
}

QString AppLanguage::installTranslations(QCoreApplication &application, QSettings &defaults)
{
    const QStringList shipped = shippedCodes();
    QStringList wanted;
    const QVariant override = defaults.value(languageKey);
    // The same test as in chosen(), repeated because this static method works on the settings
    // passed in, without an AppLanguage object.
    if (override.typeId() == QMetaType::QString && !override.toString().isEmpty())
        wanted.append(override.toString());
    else
        wanted = QLocale::system().uiLanguages();

    QString code = pick(wanted, shipped);
    if (code != developmentLanguage) {
        // The application is the parent and keeps the translator alive for the whole run; an
        // installed translator must not be destroyed while its texts are in use.
        auto *translator = new QTranslator(&application);
        if (translator->load(QStringLiteral(":/i18n/tallybird_%1.qm").arg(code))) {
            QCoreApplication::installTranslator(translator);
            auto *qtTranslator = new QTranslator(&application);
            // Qt's own texts, such as standard button labels, come from a separate file. If that
            // is missing, the application's translation stays installed and the language still
            // counts as loaded.
            if (qtTranslator->load(QStringLiteral("qtbase_%1").arg(code),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                QCoreApplication::installTranslator(qtTranslator);
            else
                delete qtTranslator;
        } else {
            delete translator;
            // A translation that can't be loaded leaves the source texts on screen, so the run is
            // recorded as "en" and not as the language asked for.
            code = developmentLanguage;
        }
    }
    setLaunchedLanguage(code);
    followLanguageOnNeutralSystem(code);
    return code;
}

bool AppLanguage::followLanguageOnNeutralSystem(const QString &code, const QLocale &system)
{
    // A system without a region of its own (C, POSIX) says nothing about
    // how dates and numbers should look: they follow the interface language.
    if (system.language() != QLocale::C)
        return false;
    const QLocale language(code);
    // QLocale turns a code it doesn't know into C, which would be no better than the system's
    // locale, so the default is left alone.
    if (language.language() == QLocale::C)
        return false;
    QLocale::setDefault(language);
    return true;
}

QString AppLanguage::relaunchScript(qint64 pid)
{
    return QStringLiteral("while /bin/kill -0 %1 2>/dev/null; do /bin/sleep 0.2; done; exec \"$0\"").arg(pid);
}

bool AppLanguage::relaunch(const ProcessStarter &starter, const std::function<void()> &quit)
{
    const QString script = relaunchScript(QCoreApplication::applicationPid());
    // With "sh -c" the first argument after the script becomes $0, so a program path with spaces
    // or quotes isn't parsed as shell code.
    const QStringList arguments{QStringLiteral("-c"), script, QCoreApplication::applicationFilePath()};
    const bool started = starter ? starter(QStringLiteral("/bin/sh"), arguments)
                                 : QProcess::startDetached(QStringLiteral("/bin/sh"), arguments);
    // Quitting is skipped when the shell didn't start; otherwise the application would close with
    // nothing to bring it back.
    if (!started) {
        qCWarning(UsageCore::lcApp()).noquote() << QStringLiteral("Relaunch failed: the shell didn't start");
        return false;
    }
    if (quit)
        quit();
    else
        QCoreApplication::quit();
    return true;
}

} // namespace AppUI
