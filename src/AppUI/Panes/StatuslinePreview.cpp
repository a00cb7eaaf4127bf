/*
 * Builds one read-only line from the settings model and keeps it current. The constructor ties a
 * 30-second timer, two model signals and two store signals to render() and then calls it once, so
 * the text has a single path. render() joins a fixed sample prefix to the model's own preview, and
 * text() and shownText() read the result back from the line widget, which holds the only copy.
 */
#include "AppUI/Panes/StatuslinePreview.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/ElidedLineEdit.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace AppUI {

// Each non-empty result ends in its own separator, so render() can put the line straight behind
// it.
QString StatuslinePreview::samplePrefix(bool showsModel, bool showsEffort)
{
    if (showsModel && showsEffort)
        return QStringLiteral("Opus (high) \u00B7 ");
    if (showsModel)
        return QStringLiteral("Opus \u00B7 ");
    if (showsEffort)
        return QStringLiteral("Effort high \u00B7 ");
    return {};
}

StatuslinePreview::StatuslinePreview(SettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("statuslinePreviewRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel *label = PaneText::label(Tr::tr("Preview"), this);
    label->setObjectName(QStringLiteral("statuslinePreviewLabel"));
    row->addWidget(label);

    // A read-only line: one line, elided at its end, selectable and copyable.
    m_value = new ElidedLineEdit(this);
    m_value->setObjectName(QStringLiteral("statuslinePreview"));
    m_value->setFrame(false);
    // Out of the Tab order, yet a click still gives the focus that selecting and copying need.
    m_value->setFocusPolicy(Qt::ClickFocus);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_value->font().pointSizeF() * 0.95);
    m_value->setFont(mono);
    PaneText::setColor(m_value, QColor(Qt::transparent), QPalette::Base);
    label->setBuddy(m_value);
    row->addWidget(m_value, 1);

    m_timer.setInterval(30 * 1000);
    connect(&m_timer, &QTimer::timeout, this, &StatuslinePreview::render);
    m_timer.start();
    // Without a model the row is still built and stays empty.
    if (m_model) {
        connect(m_model, &SettingsModel::claudeCodeChanged, this, &StatuslinePreview::render);
        connect(m_model, &SettingsModel::layoutChanged, this, &StatuslinePreview::render);
        if (auto *store = m_model->store()) {
            connect(store, &UsageEngine::UsageStore::snapshotsChanged, this, &StatuslinePreview::render);
            connect(store, &UsageEngine::UsageStore::accountsChanged, this, &StatuslinePreview::render);
        }
    }
    render();
}

void StatuslinePreview::render()
{
    // The timer goes on firing if the model is destroyed first; the QPointer is null by then.
    if (!m_model)
        return;
    const auto &options = m_model->claudeCode().statusline;
    QString line = m_model->statuslinePreview(m_model->now());
    // The prefix stays in front of this text too: with only the model name on, the row reads "Opus
    // · No data yet".
    if (line.isEmpty())
        line = Tr::tr("No data yet");
    const QString shown = samplePrefix(options.showsModel, options.showsEffort) + line;
    m_value->setFullText(shown);
}

QString StatuslinePreview::text() const
{
    return m_value->fullText();
}

QString StatuslinePreview::shownText() const
{
    return m_value->shownText();
}

} // namespace AppUI
