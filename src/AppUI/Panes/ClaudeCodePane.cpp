/*
 * Lays out the Claude Code settings page and keeps its status-line row, error text and
 * leftover-hook notice in step with the settings model. The constructor builds the sections in
 * order and connects the buttons to model operations. The model's change signals lead back to
 * render(), which redraws from the model's current state, so the button handlers do not update the
 * page themselves. Each time the page is newly shown, showEvent() asks the model to refresh the
 * install state and the leftover hook. The other sections receive the model directly and are not
 * touched by render().
 */
#include "AppUI/Panes/ClaudeCodePane.h"

#include "AppUI/Panes/AutoStartSection.h"
#include "AppUI/Panes/LaunchersSection.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Panes/StatuslineOptionsSection.h"
#include "AppUI/Panes/StatuslinePreview.h"
#include "ClaudeCodeIntegration/Statusline.h"
#include "AppUI/Widgets/SymbolName.h"
#include "AppUI/Widgets/Destructive.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace AppUI {

using namespace SymbolLiterals;

namespace {

// Looks texts up in the translation context "AppUI" instead of one named after the class, so a new
// name here would part the texts from their existing translations.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

} // namespace

ClaudeCodePane::ClaudeCodePane(SettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("claudeCodePane"));
    auto *form = paneForm(this);
    auto *content = form->parentWidget();

    // 1. Status line.
    m_statusSection = new PaneSection(Tr::tr("Status line"), content);
    m_statusSection->setObjectName(QStringLiteral("statuslineSection"));
    QWidget *box = m_statusSection->box();
    auto *statusRow = new QWidget(box);
    statusRow->setObjectName(QStringLiteral("statuslineStatusRow"));
    // Kept as a member because renderStatusRow() inserts the status symbol at the front of this
    // layout, before the texts and buttons.
    m_statusLine = new QHBoxLayout(statusRow);
    m_statusLine->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_statusTitle = PaneText::label({}, statusRow);
    m_statusTitle->setObjectName(QStringLiteral("statuslineStatusTitle"));
    m_statusDetail = PaneText::caption({}, Palette::Color::secondary, statusRow);
    m_statusDetail->setObjectName(QStringLiteral("statuslineStatusDetail"));
    m_statusDetail->setWordWrap(false);
    // A long foreign command is cut, never widens the pane.
    m_statusDetail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_statusTitle);
    texts->addWidget(m_statusDetail);
    m_statusLine->addLayout(texts, 1);
    // All three buttons exist from the start; renderStatusRow() chooses which to show.
    m_install = PaneText::button(Tr::tr("Install"), QStringLiteral("installStatuslineButton"), statusRow);
    //: Button: replaces an installed status-line script with the current one.
    m_update = PaneText::button(Tr::tr("Update"), QStringLiteral("updateStatuslineButton"), statusRow);
    m_uninstall = PaneText::button(Tr::tr("Uninstall"), QStringLiteral("uninstallStatuslineButton"), statusRow);
    m_statusLine->addWidget(m_install);
    m_statusLine->addWidget(m_update);
    m_statusLine->addWidget(m_uninstall);
    m_statusSection->rows()->addWidget(statusRow);

    m_error = PaneText::caption({}, Palette::Color::red, box);
    m_error->setObjectName(QStringLiteral("claudeCodeErrorLabel"));
    m_error->hide();
    m_statusSection->rows()->addWidget(m_error);

    m_preview = new StatuslinePreview(model, box);
    m_statusSection->rows()->addWidget(m_preview);
    // The last argument fills %n and selects the plural form in a translation, so the text follows
    // the refresh interval constant.
    m_statusSection->setFooter(
        Tr::tr("Claude Code shows this line under its prompt and re-runs it every %n seconds, so option changes show up "
               "without restarting. The script only reads a small file Tallybird keeps up to date: no credentials, no "
               "network. Your settings.json is backed up before each change.",
               nullptr, ClaudeCodeIntegration::Statusline::refreshInterval));
    m_statusSection->footerLabel()->setObjectName(QStringLiteral("statuslineFooter"));
    form->addWidget(m_statusSection);

    // 2. Status line options.
    m_options = new StatuslineOptionsSection(model, content);
    form->addWidget(m_options);

    // 3. The former product's hook, while one is left.
    m_hooks = new PaneSection(Tr::tr("Reruz OZA (removed)"), content);
    m_hooks->setObjectName(QStringLiteral("leftoverHooksSection"));
    {
        auto *row = new QHBoxLayout;
        row->addWidget(PaneSymbols::picture("info.circle"_symbol, 14, Palette::Color::primary, m_hooks->box()));
        QLabel *label = PaneText::label(Tr::tr("The Reruz OZA's hook is still in Claude Code"), m_hooks->box());
        label->setObjectName(QStringLiteral("leftoverHooksLabel"));
        row->addWidget(label, 1);
        QPushButton *remove = PaneText::button(Tr::tr("Remove"), QStringLiteral("removeLeftoverHooksButton"), m_hooks->box());
        Destructive::style(remove);
        row->addWidget(remove);
        m_hooks->rows()->addLayout(row);
        connect(remove, &QPushButton::clicked, this, [this] {
            if (m_model)
                m_model->removeLeftoverHooks();
        });
    }
    m_hooks->setFooter(Tr::tr("The Reruz OZA has been removed from Tallybird. Its hook does nothing now, but you can take "
                              "it out of your Claude Code settings. Only Tallybird's own entries are removed, and "
                              "settings.json is backed up first."));
    // Stays hidden until render() learns of a leftover hook, so it is also absent when there is no
    // model.
    m_hooks->hide();
    form->addWidget(m_hooks);

    // 4, 5. Launchers and auto-start.
    m_launchers = new LaunchersSection(model, content);
    form->addWidget(m_launchers);
    m_autoStart = new AutoStartSection(model, content);
    form->addWidget(m_autoStart);
    form->addStretch(1);

    connect(m_install, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->installStatusline();
    });
    connect(m_update, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->updateStatuslineInstalls();
    });
    connect(m_uninstall, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->uninstallStatusline();
    });

    if (m_model) {
        connect(m_model, &SettingsModel::statuslineStatusChanged, this, &ClaudeCodePane::render);
        connect(m_model, &SettingsModel::claudeCodeErrorChanged, this, &ClaudeCodePane::render);
        connect(m_model, &SettingsModel::hasLeftoverHooksChanged, this, &ClaudeCodePane::render);
    }
    render();
}

void ClaudeCodePane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and does not cause a new read.
    if (event->spontaneous() || !m_model)
        return;
    // Read afresh each time the pane comes on screen; nothing polls.
    m_model->refreshStatuslineStatus();
    m_model->refreshLeftoverHooks();
}

// Serves three model signals, so any of them redraws the row, the error and the notice together.
// An absent error clears the old text as well as hiding the label.
void ClaudeCodePane::render()
{
    if (!m_model)
        return;
    renderStatusRow(m_model->statuslineStatus());
    const std::optional<QString> &error = m_model->claudeCodeError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_hooks->setVisible(m_model->hasLeftoverHooks());
}

// Works in two steps: the switch picks symbol, colour and texts for the kind, and the widgets are
// then set from them. A kind that leaves the detail empty gets no second line.
void ClaudeCodePane::renderStatusRow(const ClaudeCodeIntegration::StatuslineStatus &status)
{
    using Kind = ClaudeCodeIntegration::StatuslineStatus::Kind;
    QString symbol;
    Palette::Color color = Palette::Color::primary;
    QString title;
    QString detail;
    switch (status.kind) {
    case Kind::notInstalled:
        symbol = "circle.dashed"_symbol;
        color = Palette::Color::secondary;
        title = Tr::tr("Not installed");
        break;
    case Kind::installed:
        symbol = "checkmark.circle.fill"_symbol;
        color = Palette::Color::green;
        title = Tr::tr("Installed in ~/.claude");
        break;
    case Kind::needsUpdate:
        symbol = "arrow.triangle.2.circlepath.circle.fill"_symbol;
        color = Palette::Color::orange;
        title = Tr::tr("Installed, update available");
        detail = Tr::tr("Adds the effort level and refreshes every %1 s while Claude Code is idle.")
                     .arg(ClaudeCodeIntegration::Statusline::refreshInterval);
        break;
    case Kind::other:
        symbol = "info.circle"_symbol;
        title = Tr::tr("Claude Code already has a status line");
        // One line, whatever the command holds.
        detail = status.command;
        // Each break character becomes one space, so a carriage return followed by a line feed
        // leaves two spaces.
        detail.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        break;
    }

    // The symbol, title colour and detail font depend on the kind alone, so they are replaced only
    // when it changes. m_shownKind is empty at first, which makes the first call build the symbol.
    if (m_shownKind != status.kind) {
        m_shownKind = status.kind;
        // Null on the first call, where delete does nothing. Later, destroying the old symbol also
        // takes it out of the layout, so the new one can go in at index 0 without leaving two.
        delete m_statusSymbol;
        m_statusSymbol = PaneSymbols::picture(symbol, 14, color, m_statusTitle->parentWidget());
        m_statusSymbol->setObjectName(QStringLiteral("statuslineStatusSymbol"));
        m_statusLine->insertWidget(0, m_statusSymbol, 0, Qt::AlignTop);
        PaneText::setColor(m_statusTitle, color);
        // The detail keeps its own point size while its family switches: fixed width for a foreign
        // command, otherwise the title's font. If the size were not copied, the caption would take
        // that of the title or the system font.
        QFont font = m_statusDetail->font();
        if (status.kind == Kind::other) {
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPointSizeF(font.pointSizeF());
            m_statusDetail->setFont(mono);
        } else {
            QFont plain = m_statusTitle->font();
            plain.setPointSizeF(font.pointSizeF());
            m_statusDetail->setFont(plain);
        }
    }
    // Done on each call, outside the check above, because the command can change while the kind
    // stays other.
    m_statusTitle->setText(title);
    m_statusDetail->setText(detail);
    m_statusDetail->setVisible(!detail.isEmpty());
    // The row may cut a long command, so the tooltip carries it too; for the other kinds an old
    // tooltip is cleared.
    m_statusDetail->setToolTip(status.kind == Kind::other ? status.command.toHtmlEscaped() : QString());

    // Install and Replace are one button with one handler, so installStatusline() is called in
    // both cases.
    m_install->setText(PaneText::escapeMnemonic(status.kind == Kind::other ? Tr::tr("Replace") : Tr::tr("Install")));
    m_install->setToolTip(status.kind == Kind::other ? Tr::tr("Uninstalling later puts this one back.") : QString());
    // The kinds map to buttons as follows: notInstalled and other show this one, needsUpdate shows
    // Update and Uninstall, and installed shows Uninstall alone.
    m_install->setVisible(status.kind == Kind::notInstalled || status.kind == Kind::other);
    m_update->setVisible(status.kind == Kind::needsUpdate);
    m_uninstall->setVisible(status.kind == Kind::installed || status.kind == Kind::needsUpdate);
}

} // namespace AppUI
