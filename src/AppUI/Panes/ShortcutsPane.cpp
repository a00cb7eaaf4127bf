/*
 * Shows a row for each global shortcut and keeps it in step with the model. A recorder's onChange
 * stores the combo in the model, the model's change signals call render, and render writes combos
 * and warnings back into the rows. Each row holds a pointer to its member of ShortcutSettings, so
 * the same code serves both shortcuts. The order in which rows are appended matters, because
 * render settles duplicates from top to bottom.
 */
#include "AppUI/Panes/ShortcutsPane.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/SaveProblemLabel.h"
#include "AppUI/Settings/SettingsModel.h"
#include "Shortcuts/KeyCombo.h"
#include "Shortcuts/ShortcutRecorder.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// Puts the texts of the free functions and of the pane into one translation context, AppUI.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

QString otherAppText()
{
    return Tr::tr("Another app is using this shortcut.");
}

QString otherShortcutText()
{
    return Tr::tr("Already used by the other Tallybird shortcut.");
}

} // namespace

ShortcutsPane::ShortcutsPane(SettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("shortcutsPane"));
    auto *form = paneForm(this);
    form->addWidget(new SaveProblemLabel(model, {SettingsModel::SavedDocument::shortcuts}, form->parentWidget()));
    auto *content = form->parentWidget();

    auto *section = new PaneSection({}, content);
    section->setObjectName(QStringLiteral("shortcutsSection"));
    // Appended first, so togglePopover keeps a combo that refreshNow also holds.
    m_rows.append(makeRow(Tr::tr("Open or close the popover"), QStringLiteral("togglePopover"),
                          &Shortcuts::ShortcutSettings::togglePopover, section->box(), section->rows()));
    m_rows.append(makeRow(Tr::tr("Refresh now"), QStringLiteral("refreshNow"), &Shortcuts::ShortcutSettings::refreshNow,
                          section->box(), section->rows()));
    //: %1, %2, %3: the Super, Ctrl and Alt keys, named as the menus name them.
    section->setFooter(Tr::tr("Click a field and press the keys. Use %1, %2 or %3 (or a function key). Esc cancels, "
                              "Delete clears.")
                           .arg(Shortcuts::KeyCombo::modifierName(Qt::MetaModifier),
                                Shortcuts::KeyCombo::modifierName(Qt::ControlModifier),
                                Shortcuts::KeyCombo::modifierName(Qt::AltModifier)));
    section->footerLabel()->setObjectName(QStringLiteral("shortcutsFooter"));
    form->addWidget(section);
    form->addStretch(1);

    if (m_model) {
        connect(m_model, &SettingsModel::shortcutsChanged, this, &ShortcutsPane::render);
        // A change in the refusals alone leaves the combos as they were but can alter the
        // warnings.
        connect(m_model, &SettingsModel::rejectedShortcutsChanged, this, &ShortcutsPane::render);
    }
    render();
}

ShortcutsPane::Row ShortcutsPane::makeRow(const QString &title, const QString &name, Field field, QWidget *parent,
                                          QVBoxLayout *rows)
{
    // The title level with its recorder (centred on one line), the warning
    // under the recorder.
    auto *line = new QGridLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setHorizontalSpacing(6);
    line->setVerticalSpacing(2);
    // The empty middle column takes the spare width, which keeps the label at the left and the
    // recorder at the right.
    line->setColumnStretch(1, 1);
    QLabel *label = PaneText::label(title, parent);
    label->setObjectName(name + QStringLiteral("Label"));
    line->addWidget(label, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto *recorder = new Shortcuts::ShortcutRecorder(parent);
    recorder->setObjectName(name + QStringLiteral("Recorder"));
    recorder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setBuddy(recorder);
    line->addWidget(recorder, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    QLabel *warning = PaneText::caption(otherAppText(), Palette::Color::orange, parent);
    warning->setObjectName(name + QStringLiteral("Warning"));
    warning->setWordWrap(false);
    warning->setAlignment(Qt::AlignRight);
    // Hidden until render has compared the combo with the model's refusals; without a model it
    // stays hidden.
    warning->hide();
    line->addWidget(warning, 1, 0, 1, 3, Qt::AlignRight);
    rows->addLayout(line);

    // Only what the user recorded or cleared reaches the model.
    recorder->onChange = [this, field](std::optional<Shortcuts::KeyCombo> combo) {
        if (m_model)
            m_model->setShortcut(field, combo);
    };
    return {field, recorder, warning};
}

void ShortcutsPane::render()
{
    if (!m_model)
        return;
    const Shortcuts::ShortcutSettings &shortcuts = m_model->shortcuts();
    // The hot keys are registered in the rows' order, and a combo is held
    // once: a row repeating an earlier row's combo is the one refused.
    QList<Shortcuts::KeyCombo> earlier;
    // If both rows hold the same combo, the first finds the list empty and the second finds a
    // match, so just the second counts as repeated.
    for (const Row &row : std::as_const(m_rows)) {
        const std::optional<Shortcuts::KeyCombo> combo = shortcuts.*(row.field);
        // A row that is being recorded keeps its field, so a model change does not overwrite the
        // input in progress. Its warning is still updated.
        if (!row.recorder->isRecording())
            row.recorder->setCombo(combo);
        const bool repeated = combo && earlier.contains(*combo);
        // Repetition is tested first because it is the cause within the user's own settings,
        // whatever the session or another app does.
        row.warning->setText(repeated                       ? otherShortcutText()
                             : m_model->shortcutsNeedX11() ? Tr::tr("Global shortcuts need an X11 session.")
                                                           : otherAppText());
        // The refused list holds combos, not rows, and cannot tell two rows with the same combo
        // apart, hence the separate test for repetition. A shortcut without a combo shows no
        // warning.
        row.warning->setVisible(repeated || (combo && m_model->rejectedShortcuts().contains(*combo)));
        // Added after the row's own test, or the combo would count as a repeat of itself.
        if (combo)
            earlier.append(*combo);
    }
}

} // namespace AppUI
