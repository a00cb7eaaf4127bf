/*
 * Shows one account's launcher and sends the user's changes to it on to the model. The constructor
 * builds the widgets and fills them through display, which the owner calls again whenever accounts
 * or launchers were read anew. Removing and renaming only ask the model, using the id of the
 * account last displayed; the row itself changes when display is called next. The badge is
 * coloured by a style sheet, which changeEvent renews through styleBadge.
 */
#include "AppUI/Panes/LauncherRow.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Widgets/PathDisplay.h"
#include "AppUI/Settings/SettingsModel.h"
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "AppUI/Widgets/Destructive.h"

#include <QEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// Gives the code below a tr() with the translation context "AppUI" instead of the class name.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

} // namespace

LauncherRow::LauncherRow(SettingsModel *model, const UsageEngine::Account &account,
                         const ClaudeCodeIntegration::Launcher &launcher, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_account(account)
{
    setObjectName(QStringLiteral("launcherRow"));
    setProperty("account", account.id.rawValue);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *top = new QHBoxLayout;
    m_name = PaneText::elidedLabel({}, this);
    m_name->setObjectName(QStringLiteral("launcherAccountName"));
    QFont headline = m_name->font();
    headline.setBold(true);
    m_name->setFont(headline);
    top->addWidget(m_name, 1);
    //: Badge of the launcher that claude-auto runs now.
    m_badge = PaneText::label(Tr::tr("active"), this);
    m_badge->setObjectName(QStringLiteral("activeBadge"));
    QFont small = m_badge->font();
    // Scaled from the label's own font, so it follows the user's font size: 10 pt gives 8 pt.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    small.setWeight(QFont::Medium);
    m_badge->setFont(small);
    styleBadge();
    top->addWidget(m_badge);
    m_remove = PaneText::button(Tr::tr("Remove"), QStringLiteral("removeLauncherButton"), this);
    Destructive::style(m_remove);
    top->addWidget(m_remove);
    column->addLayout(top);

    auto *bottom = new QHBoxLayout;
    QLabel *commandLabel = PaneText::label(Tr::tr("Command"), this);
    commandLabel->setObjectName(QStringLiteral("launcherCommandLabel"));
    bottom->addWidget(commandLabel);
    m_command = new QLineEdit(this);
    m_command->setObjectName(QStringLiteral("launcherCommandField"));
    m_command->setAccessibleName(Tr::tr("Command"));
    m_command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_command->setFixedWidth(200);
    commandLabel->setBuddy(m_command);
    bottom->addWidget(m_command);
    m_folder = PaneText::elidedLabel({}, this, Qt::ElideMiddle);
    m_folder->setObjectName(QStringLiteral("launcherFolderLabel"));
    PaneText::styleCaption(m_folder, Palette::Color::secondary);
    // The order matters: the fixed-width font takes its size from the label after styleCaption has
    // run, and then replaces the label's font while keeping that size.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_folder->font().pointSizeF());
    m_folder->setFont(mono);
    bottom->addWidget(m_folder, 1);
    column->addLayout(bottom);

    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->removeLauncher(m_account.id);
    });
    // The text as typed, untrimmed; the model says what it refuses.
    connect(m_command, &QLineEdit::returnPressed, this, [this] {
        if (m_model)
            m_model->renameLauncher(m_account.id, m_command->text());
    });

    // A new row starts without the badge; the owner passes the real active state in a later
    // display call.
    display(account, launcher, false);
}

void LauncherRow::display(const UsageEngine::Account &account, const ClaudeCodeIntegration::Launcher &launcher,
                          bool active)
{
    m_account = account;
    m_name->setText(account.displayName());
    m_badge->setVisible(active);
    // Compares with the command shown last, not with the field's text. With "claude-work" shown
    // and "my cmd" typed but refused, the next call brings "claude-work" again and the typing
    // stays; once the launcher's command differs, it replaces whatever is in the field. The flag
    // covers the first call, when nothing has been shown yet.
    if (!m_hasShownCommand || launcher.command != m_shownCommand) {
        m_hasShownCommand = true;
        m_shownCommand = launcher.command;
        m_command->setText(launcher.command);
    }
    // The default folder gets a fixed text; other folders are abbreviated, and the label elides
    // them in the middle so that both ends of a long path stay readable.
    if (launcher.configDirectory == ClaudeCodeIntegration::ClaudeSettingsFile::defaultConfigDirectory())
        m_folder->setText(Tr::tr("uses ~/.claude"));
    else
        m_folder->setText(Tr::tr("uses %1").arg(PathDisplay::abbreviated(launcher.configDirectory)));
}

void LauncherRow::styleBadge()
{
    // A style sheet fixes the label's colours when it is set, so it is set
    // again with each new palette, the text colour included.
    const QColor fill = Palette::resolve(Palette::Color::accent, *this, 0.2);
    // ink.name() yields #RRGGBB without alpha, so the text is opaque while the fill keeps its
    // alpha through rgba().
    const QColor ink = Palette::text(Palette::Color::primary, *this);
    const QString sheet = QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); color: %5; border-radius: 7px; "
                                         "padding: 1px 6px; }")
                              .arg(fill.red())
                              .arg(fill.green())
                              .arg(fill.blue())
                              .arg(fill.alphaF())
                              .arg(ink.name());
    // Setting a style sheet makes Qt style the label again, so an unchanged one is not set twice.
    if (m_badge->styleSheet() != sheet)
        m_badge->setStyleSheet(sheet);
}

void LauncherRow::changeEvent(QEvent *event)
{
    // The base class still gets the event below, whichever type it is.
    if (event->type() == QEvent::PaletteChange)
        styleBadge();
    QWidget::changeEvent(event);
}

} // namespace AppUI
