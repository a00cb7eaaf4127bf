// The popover: the lookups and requests its views reach the application
// through, the clicks and keys that open and close it, and the status menu
// it pops up.
#include "root/CompositionRoot.h"
#include "root/WhileAlive.h"

#include "flows/SignInCoordinator.h"

#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverModel.h"
#include "Platform/Gui/StatusItem.h"
#include "Shortcuts/KeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace App {

using UsageEngine::RefreshEngine;

void CompositionRoot::configurePopover()
{
    m_popoverModel->setClockStyle(m_settings.clockStyle);
    m_popoverModel->setLayout(m_settings.popoverLayout);

    // The three lookups hold the engine itself; the requests hold the root.
    const QPointer<RefreshEngine> engine(m_engine);
    m_popoverModel->nextRefresh = [engine]() -> std::optional<UsageCore::Duration> {
        if (!engine)
            return std::nullopt;
        return engine->delayUntilNextTick();
    };
    m_popoverModel->primarySource = [engine](UsageCore::ProviderID provider) -> std::optional<AppUI::Dashboard::SourceInfo> {
        if (!engine)
            return std::nullopt;
        const auto sources = engine->sources(provider);
        if (sources.isEmpty() || !sources.first())
            return std::nullopt;
        return AppUI::Dashboard::SourceInfo{sources.first()->id(), sources.first()->displayName()};
    };
    m_popoverModel->sourceName = [engine](UsageCore::ProviderID provider,
                                          const UsageCore::SourceID &id) -> std::optional<QString> {
        if (!engine)
            return std::nullopt;
        for (const auto &source : engine->sources(provider)) {
            if (source && source->id() == id)
                return source->displayName();
        }
        return std::nullopt;
    };

    const QPointer<CompositionRoot> self(this);
    m_popoverModel->onRefresh = whileAlive(this, &CompositionRoot::refreshNow);
    m_popoverModel->onSignIn = whileAlive(this, [](CompositionRoot &root, UsageCore::ProviderID provider) {
        root.m_popover->close();
        // A sign-in already under way: nothing more.
        if (root.m_signIn)
            root.m_signIn->start(provider);
    });
    m_popoverModel->onSignInAgain = whileAlive(this, [](CompositionRoot &root, UsageCore::ProviderID provider,
                                                        const UsageCore::AccountID &account) {
        root.m_popover->close();
        if (root.m_signIn)
            root.m_signIn->start(provider, account);
    });
    m_popoverModel->onShowMenu = whileAlive(this, &CompositionRoot::popUpStatusMenu);
    // Ctrl+, as beside "Settings…" in the menu; showSettings() closes the popover.
    m_popoverModel->onShowSettings = whileAlive(this, [](CompositionRoot &root) { root.showSettings(); });

    m_popover->onOpen = whileAlive(this, [](CompositionRoot &root) { root.refreshServiceStatus(false); });
    // The popover hot key arrives as a key press while the popover holds
    // the keyboard: it closes the popover as the hot key would.
    m_popover->isToggleKey = [self](const QKeyEvent &event) {
        if (!self || !self->m_shortcuts.togglePopover)
            return false;
        const auto key = event.nativeScanCode() != 0 ? Shortcuts::KeyCodes::byX11Keycode(event.nativeScanCode())
                                                     : Shortcuts::KeyCodes::byQtKey(event.key());
        if (!key)
            return false;
        return Shortcuts::KeyCombo::fromQt(key->carbon, event.modifiers()) == *self->m_shortcuts.togglePopover;
    };
}

void CompositionRoot::popUpStatusMenu(const QPoint &position)
{
    m_popover->close();
    if (!m_popoverMenu) {
        m_popoverMenu = std::make_unique<QMenu>();
        m_popoverMenu->setObjectName(QStringLiteral("popoverStatusMenu"));
    }
    m_menu->rebuild();
    Platform::fillMenu(*m_popoverMenu, *m_menu);
    m_popoverMenu->popup(position);
}

bool CompositionRoot::isPopoverShown() const
{
    return m_popover->isShown();
}

void CompositionRoot::togglePopover(Platform::StatusItem *button)
{
    // Under the item when it tells where it is, else where it was last.
    m_popover->toggle(button ? button->anchor() : std::nullopt);
    Q_EMIT popoverToggleRequested(button);
}

void CompositionRoot::bringForward()
{
    if (!m_statusBar->hasHost()) {
        // The window is the only way in; a closed one opens again.
        m_popover->detach();
        if (QWidget *window = m_popover->detachedWindow())
            window->activateWindow();
        return;
    }
    std::optional<QRect> anchor;
    if (Platform::StatusItem *item = m_statusItems->firstButton())
        anchor = item->anchor();
    if (!anchor) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            anchor = QRect(screen->geometry().topRight(), QSize(1, 1));
    }
    m_popover->show(anchor);
}

} // namespace App
