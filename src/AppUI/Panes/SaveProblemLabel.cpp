/*
 * Gathers the save problems of the given documents from the model, one per line, and hides itself
 * when there are none.
 */
#include "AppUI/Panes/SaveProblemLabel.h"

#include "AppUI/Panes/PaneSection.h"

namespace AppUI {

SaveProblemLabel::SaveProblemLabel(SettingsModel *model, QList<SettingsModel::SavedDocument> documents, QWidget *parent)
    : QLabel(parent), m_model(model), m_documents(std::move(documents))
{
    setObjectName(QStringLiteral("saveProblem"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    PaneText::styleCaption(this, Palette::Color::red);
    if (m_model)
        connect(m_model, &SettingsModel::saveProblemsChanged, this, &SaveProblemLabel::refresh);
    // A problem that arose before the connection was made sends no signal here, so the first text
    // has to be read directly.
    refresh();
}

void SaveProblemLabel::refresh()
{
    QStringList lines;
    for (const auto document : std::as_const(m_documents)) {
        if (!m_model)
            break;
        if (const auto text = m_model->saveProblem(document))
            lines.append(*text);
    }
    setText(lines.join(u'\n'));
    setVisible(!lines.isEmpty());
}

} // namespace AppUI
