/*
 * Offers the choice of the application's language and a button that restarts into it. A choice
 * runs from the picker through choose, which stores it in AppLanguage and calls render to rebuild
 * the picker and decide on the prompt. The prompt compares the current choice with the one
 * captured by launchedChoice, which all sections of the process share. That capture has to happen
 * before the first choose, or the comparison would start from an already changed value.
 */
#include "AppUI/Panes/LanguageSection.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Tr.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// Being a function-local static, the value outlives any one section: a section built later in the
// same run still compares with the first captured choice.
std::optional<QString> &capturedChoice()
{
    static std::optional<QString> captured;
    return captured;
}

} // namespace

const QString LanguageSection::systemTag = QStringLiteral("system");

QString LanguageSection::launchedChoice(const AppLanguage &language)
{
    std::optional<QString> &captured = capturedChoice();
    // Only the first call reads the argument. If it found no override, "system" is returned from
    // then on, even after "de" has been stored, until resetLaunchedChoice empties the capture.
    if (!captured)
        captured = language.chosen().value_or(systemTag);
    return *captured;
}

void LanguageSection::resetLaunchedChoice()
{
    capturedChoice().reset();
}

LanguageSection::LanguageSection(QWidget *parent)
    : LanguageSection(AppLanguage(), {}, parent)
{
}

LanguageSection::LanguageSection(AppLanguage language, std::function<void()> relaunch, QWidget *parent)
    : QWidget(parent)
    , m_language(std::move(language))
    , m_relaunch(std::move(relaunch))
{
    setObjectName(QStringLiteral("languageSection"));
    // Reads m_language, not the parameter, which has been moved from by now.
    m_launched = launchedChoice(m_language);
    m_chosen = m_language.chosen();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_section = new PaneSection(Tr::tr("Language"), this);
    outer->addWidget(m_section);

    auto *row = new QHBoxLayout;
    QLabel *label = PaneText::label(Tr::tr("Language"), m_section->box());
    m_picker = new QComboBox(m_section->box());
    m_picker->setObjectName(QStringLiteral("languagePicker"));
    label->setBuddy(m_picker);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(m_picker);
    m_section->rows()->addLayout(row);

    m_prompt = new QWidget(m_section->box());
    m_prompt->setObjectName(QStringLiteral("restartPrompt"));
    auto *promptLayout = new QHBoxLayout(m_prompt);
    promptLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *note = PaneText::caption(Tr::tr("Tallybird needs to restart to switch language."), Palette::Color::secondary,
                                     m_prompt);
    note->setObjectName(QStringLiteral("restartNote"));
    promptLayout->addWidget(note, 1);
    m_restart = new QPushButton(PaneText::escapeMnemonic(Tr::tr("Restart Now")), m_prompt);
    m_restart->setObjectName(QStringLiteral("restartButton"));
    promptLayout->addWidget(m_restart);
    m_section->rows()->addWidget(m_prompt);

    // The tag is copied out of the picker before choose runs, because render clears the picker's
    // items while choose is still working.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { choose(m_picker->itemData(index).toString()); });
    connect(m_restart, &QPushButton::clicked, this, [this] {
        if (m_relaunch)
            m_relaunch();
        else
            AppLanguage::relaunch();
    });
    render();
}

void LanguageSection::render()
{
    const QStringList available = m_language.available();
    setVisible(available.size() >= 2);
    if (available.size() < 2)
        return; // the host shows nothing here
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    // The system entry carries systemTag rather than a language code, which lets choose tell
    // "follow the system" from picking that same language by name.
    m_picker->addItem(Tr::tr("System (%1)").arg(AppLanguage::name(m_language.current())), systemTag);
    for (const QString &code : available)
        m_picker->addItem(AppLanguage::name(code), code);
    // findData gives -1 for a stored code that is not among the available ones, and the picker
    // then shows no selection.
    m_picker->setCurrentIndex(m_picker->findData(pickerValue()));
    m_prompt->setVisible(showsRestartPrompt());
}

QString LanguageSection::pickerValue() const
{
    return m_chosen.value_or(systemTag);
}

bool LanguageSection::showsRestartPrompt() const
{
    // Only a change of the language itself needs a restart: "System
    // (English)" and "English" both start in English.
    const auto choice = [](const QString &value) {
        return value == systemTag ? std::nullopt : std::optional<QString>(value);
    };
    // Both sides go through resolved, with the system tag turned into an empty optional. Started
    // with "de", choosing "fr" compares the results for "fr" and "de"; choosing "de" again
    // compares "de" with itself, so the prompt goes away.
    return m_language.resolved(choice(pickerValue())) != m_language.resolved(choice(m_launched));
}

void LanguageSection::choose(const QString &tag)
{
    // An index without data yields an empty string, which is neither the system tag nor a code and
    // must not be stored.
    if (tag.isEmpty())
        return;
    m_chosen = tag == systemTag ? std::nullopt : std::optional<QString>(tag);
    m_language.setChosen(m_chosen);
    render();
}

} // namespace AppUI
