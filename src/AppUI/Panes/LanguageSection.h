#pragma once

#include "AppUI/Settings/AppLanguage.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace AppUI {

class PaneSection;

// The General pane's language choice: the system's language or one of the
// shipped ones, stored at once as the application's override. A restart
// prompt shows while the choice would start the application in another
// language than the choice it was started with. Shows nothing when fewer
// than two languages ship.
class LanguageSection : public QWidget {
    Q_OBJECT
public:
    // The picker's tag of the system entry.
    static const QString systemTag;

    explicit LanguageSection(QWidget *parent = nullptr);
    // `relaunch` empty: AppLanguage::relaunch().
    LanguageSection(AppLanguage language, std::function<void()> relaunch, QWidget *parent = nullptr);

    void render();
    void commitPendingEdits() {}

    // The override as it stood when this run started ("system" for none):
    // read once per process, before this section could change it.
    static QString launchedChoice(const AppLanguage &language);
    // For tests: forget the captured choice.
    static void resetLaunchedChoice();

    // "system" or the chosen code.
    QString pickerValue() const;
    bool showsRestartPrompt() const;

private:
    void choose(const QString &tag);

    AppLanguage m_language;
    std::function<void()> m_relaunch;
    std::optional<QString> m_chosen;
    QString m_launched;

    PaneSection *m_section;
    QComboBox *m_picker;
    QWidget *m_prompt;
    QPushButton *m_restart;
};

} // namespace AppUI
