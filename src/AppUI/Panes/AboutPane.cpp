/*
 * Builds the whole pane in the constructor as three sections: the application with its update
 * controls, the user's data, and links. Clicks go out to the updater or to the Desktop callbacks.
 * Changes come back through the updater's signals to render, which reads its state afresh. Without
 * an updater the update controls are not created and render does nothing.
 */
#include "AppUI/Panes/AboutPane.h"

#include "AppUI/Panes/AppInfo.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Widgets/AppIcon.h"
#include "Persistence/AppPaths.h"
#include "Platform/Gui/FileManager.h"
#include "Platform/Gui/UrlOpener.h"
#include "Updates/AppUpdater.h"
#include "AppUI/Widgets/WrappingCheckBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// AboutPane inherits a tr() with its own class as context; going through Tr files these strings
// under AppUI instead.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

QPushButton *link(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(PaneText::escapeMnemonic(title), parent);
    button->setObjectName(name);
    button->setFlat(true);
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    // Push buttons draw their text in the ButtonText role, so colouring WindowText would not show.
    PaneText::setColor(button, Palette::Color::accent, QPalette::ButtonText);
    return button;
}

// The stretch pushes the value to the far edge. The returned layout has no parent until the caller
// hands it to addLayout, which takes ownership.
QHBoxLayout *labelledRow(const QString &title, QWidget *value, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(PaneText::label(title, parent));
    row->addStretch(1);
    row->addWidget(value);
    return row;
}

} // namespace

AboutPane::AboutPane(SettingsModel *model, Desktop desktop, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_updater(model ? model->updater : nullptr)
    , m_desktop(std::move(desktop))
{
    // A callback the caller left empty gets the real desktop action, so one can be replaced
    // without the other. Filling both here lets the click handlers call them without a test;
    // calling an empty std::function would throw.
    if (!m_desktop.showItem)
        m_desktop.showItem = [](const QString &path) { Platform::FileManager::showItem(path); };
    if (!m_desktop.openUrl)
        m_desktop.openUrl = [](const QUrl &url) { Platform::UrlOpener::open(url); };

    setObjectName(QStringLiteral("aboutPane"));
    auto *form = paneForm(this);
    auto *content = form->parentWidget();

    // 1. The application, and its updates.
    auto *about = new PaneSection({}, content);
    about->setObjectName(QStringLiteral("aboutSection"));
    {
        auto *top = new QHBoxLayout;
        top->setSpacing(16);
        top->setContentsMargins(0, 4, 0, 4);
        auto *icon = new QLabel(about->box());
        icon->setObjectName(QStringLiteral("appIcon"));
        icon->setFixedSize(72, 72);
        icon->setPixmap(AppIcon::pixmap(72));
        // Makes the pixmap fill the fixed 72 by 72 square whatever pixel size it comes in.
        icon->setScaledContents(true);
        top->addWidget(icon);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(4);
        QLabel *name = PaneText::label(Tr::tr("Tallybird"), about->box());
        name->setObjectName(QStringLiteral("appName"));
        QFont title = name->font();
        // Relative to the label's own font, so a 10 pt interface font gives a 14 pt name.
        title.setPointSizeF(title.pointSizeF() * 1.4);
        title.setWeight(QFont::DemiBold);
        name->setFont(title);
        QLabel *version = PaneText::label(AppInfo::versionLine(), about->box());
        version->setObjectName(QStringLiteral("versionLabel"));
        version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        PaneText::setColor(version, Palette::Color::secondary);
        QLabel *tagline = PaneText::label(Tr::tr("Claude and ChatGPT plan limits in your menu bar."), about->box());
        tagline->setObjectName(QStringLiteral("taglineLabel"));
        tagline->setWordWrap(true);
        PaneText::setColor(tagline, Palette::Color::secondary);
        lines->addWidget(name);
        lines->addWidget(version);
        lines->addWidget(tagline);
        // The stretch factor gives the text column all the width the icon leaves, which the
        // wrapping tagline needs.
        top->addLayout(lines, 1);
        about->rows()->addLayout(top);
    }
    // Both update controls are created in this block or not at all; render relies on that when it
    // tests just the button.
    if (m_updater) {
        auto *row = new QHBoxLayout;
        m_update = new QPushButton(about->box());
        m_update->setObjectName(QStringLiteral("updateButton"));
        m_update->setAutoDefault(false);
        row->addWidget(m_update);
        // Takes up the spare width, so the button keeps its natural size at the start of the row.
        row->addStretch(1);
        about->rows()->addLayout(row);
        m_automatic = new WrappingCheckBox(PaneText::escapeMnemonic(Tr::tr("Check for updates automatically")), about->box());
        m_automatic->setObjectName(QStringLiteral("automaticUpdatesToggle"));
        about->rows()->addWidget(m_automatic);

        connect(m_update, &QPushButton::clicked, this, [this] {
            if (m_updater)
                m_updater->checkForUpdates();
        });
        // clicked fires for the user's action but not for setChecked, so the value render puts in
        // is not sent back to the updater as a new choice.
        connect(m_automatic, &QCheckBox::clicked, this, [this](bool on) {
            if (m_updater)
                m_updater->setAutomaticallyChecksForUpdates(on);
        });
        // Any of the three changes redraws both controls. With this pane as receiver, Qt drops the
        // connections when the pane is destroyed.
        connect(m_updater, &Updates::AppUpdater::canCheckForUpdatesChanged, this, &AboutPane::render);
        connect(m_updater, &Updates::AppUpdater::automaticallyChecksForUpdatesChanged, this, &AboutPane::render);
        connect(m_updater, &Updates::AppUpdater::availableVersionChanged, this, &AboutPane::render);
    }
    form->addWidget(about);

    // 2. Your data.
    auto *data = new PaneSection(Tr::tr("Your data"), content);
    data->setObjectName(QStringLiteral("yourDataSection"));
    {
        // A fixed text: the keyring itself is not consulted here.
        QLabel *keyring = PaneText::label(Tr::tr("Login keyring"), data->box());
        keyring->setObjectName(QStringLiteral("signInsValue"));
        PaneText::setColor(keyring, Palette::Color::secondary);
        data->rows()->addLayout(labelledRow(Tr::tr("Sign-ins"), keyring, data->box()));
        auto *show = PaneText::button(Tr::tr("Show in File Manager"), QStringLiteral("showDataFolderButton"), data->box());
        data->rows()->addLayout(labelledRow(Tr::tr("Settings and history"), show, data->box()));
        QLabel *note = PaneText::caption(Tr::tr("Tallybird talks only to Claude, ChatGPT and their status pages. It never "
                                            "changes the logins of Claude Code or the Codex CLI."),
                                         Palette::Color::secondary, data->box());
        note->setObjectName(QStringLiteral("dataNote"));
        data->rows()->addWidget(note);
        // The directory is worked out at the click, not when the pane is built.
        connect(show, &QPushButton::clicked, this,
                [this] { m_desktop.showItem(Persistence::AppPaths::supportDirectory()); });
    }
    form->addWidget(data);

    // 3. Links and trademarks.
    auto *links = new PaneSection({}, content);
    links->setObjectName(QStringLiteral("linksSection"));
    {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        QPushButton *guide = link(Tr::tr("Guide"), QStringLiteral("guideLink"), links->box());
        QPushButton *privacy = link(Tr::tr("Privacy Policy"), QStringLiteral("privacyLink"), links->box());
        // The tooltip shows the address that the click opens. Each is built separately from the
        // same page path, so a changed path has to be changed in both places.
        guide->setToolTip(AppInfo::page(QStringLiteral("guide/")).toString().toHtmlEscaped());
        privacy->setToolTip(AppInfo::page(QStringLiteral("privacy/")).toString().toHtmlEscaped());
        row->addWidget(guide);
        row->addWidget(privacy);
        row->addStretch(1);
        links->rows()->addLayout(row);
        connect(guide, &QPushButton::clicked, this,
                [this] { m_desktop.openUrl(AppInfo::page(QStringLiteral("guide/"))); });
        connect(privacy, &QPushButton::clicked, this,
                [this] { m_desktop.openUrl(AppInfo::page(QStringLiteral("privacy/"))); });
        QLabel *trademarks = PaneText::caption(
            Tr::tr("Not affiliated with Anthropic or OpenAI. Claude and ChatGPT are trademarks of their owners."),
            Palette::Color::secondary, links->box());
        trademarks->setObjectName(QStringLiteral("trademarkNote"));
        links->rows()->addWidget(trademarks);
    }
    form->addWidget(links);
    // Keeps the sections together at the top when the pane is taller than its content.
    form->addStretch(1);

    // The update button has no text and the check box no state until this first call, which has to
    // come after both exist.
    render();
}

void AboutPane::render()
{
    if (!m_updater || !m_update)
        return;
    // The same button serves both cases, and its click calls checkForUpdates either way. With
    // version 2.1 available it reads "Install Update 2.1…", otherwise "Check for Updates…".
    const std::optional<QString> available = m_updater->availableVersion();
    m_update->setText(PaneText::escapeMnemonic(available ? Tr::tr("Install Update %1…").arg(*available)
                                                         : Tr::tr("Check for Updates…")));
    m_update->setEnabled(m_updater->canCheckForUpdates());
    // Holds back toggled while the box is set from the updater, so anything listening to it does
    // not mistake this for a user's change.
    const QSignalBlocker block(m_automatic);
    m_automatic->setChecked(m_updater->automaticallyChecksForUpdates());
}

} // namespace AppUI
