#pragma once

#include "MenuBarUI/MenuBarAppearance.h"
#include "MenuBarUI/MenuBarItem.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "Platform/Gui/MenuModel.h"
#include "menu/TextPrompt.h"
#include "UsageCore/MetricDescriptor.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/MetricRef.h"
#include "UsageEngine/Account.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace UsageEngine {
class UsageStore;
}

namespace App {

// The "Menu Bar" submenu of the status menu: which limits of which accounts
// the menu bar shows, how they are grouped into items, each item's style,
// label, reset time and value labels, and the appearance all items share.
//
// The editor keeps no data. Its menu is made afresh each time it opens from
// the current layout (read through `layout`) and the store's accounts and
// latest snapshots. Every action reads the layout again when it runs,
// computes the change with one of the layout's own edit operations and
// hands the result to `setLayout` (also when nothing changed), which
// stores, saves and redraws it. Text questions go through a TextPrompt and
// are answered without a nested event loop; the layout is read after the
// answer, so a change made meanwhile is kept.
class MenuBarEditor final : public QObject {
    Q_OBJECT
public:
    using LayoutGetter = std::function<MenuBarUI::MenuBarLayout()>;
    using LayoutSetter = std::function<void(MenuBarUI::MenuBarLayout)>;

    // A named colour offered in the "Colors" submenu.
    struct Preset {
        const char *name; // translated when shown
        QString hex;      // "#" and six upper-case hexadecimal digits
    };

    // A null prompt means the real dialog.
    MenuBarEditor(const UsageEngine::UsageStore *store, LayoutGetter layout, LayoutSetter setLayout,
                  std::shared_ptr<TextPrompt> prompt = {}, QObject *parent = nullptr);

    // The whole editor menu, built from the layout and the store as they
    // are now.
    std::shared_ptr<Platform::MenuModel> makeMenu();

    // The metrics offered for an account: those of its latest snapshot in
    // display order (its provider's defaults without a snapshot), then any
    // other metric of the account that the layout shows, in layout order.
    QList<UsageCore::MetricID> metrics(const UsageEngine::Account &account,
                                       const MenuBarUI::MenuBarLayout &layout) const;
    // The descriptor of a reference, named by its latest reading if any.
    UsageCore::MetricDescriptor descriptor(const UsageCore::MetricRef &ref) const;
    // "Claude 5h + Codex 5h": each reference's icon label after the name of
    // its metric's provider.
    QString summary(const MenuBarUI::MenuBarItem &item) const;

    // Blue, Purple, Pink, Orange, Teal.
    static const QList<Preset> &customColors();
    // A 12×12 pt sample of a hex colour (a filled circle inset by 1 pt on a
    // transparent ground) at the given device pixel ratio; none when the
    // text is not a colour.
    static std::optional<QImage> swatch(QStringView hex, qreal devicePixelRatio = 2);
    // The text stored for an answer of the hex prompt: "#" put in front
    // when missing, upper-cased; none when the answer is not a colour.
    static std::optional<QString> storedHex(const QString &answer);

    // The prompts behind the menu's "…" entries. Each asks, then applies
    // the answer to the layout in force when the answer comes.
    QCoro::Task<void> editCustomLabel(QUuid item, std::optional<QString> current);
    QCoro::Task<void> editSlotLabel(UsageCore::MetricRef ref, QUuid item, std::optional<QString> current);
    QCoro::Task<void> chooseOtherColor(std::optional<QString> current);

private:
    std::shared_ptr<Platform::MenuModel> makeItemMenu(const MenuBarUI::MenuBarItem &item,
                                                      const MenuBarUI::MenuBarLayout &layout);
    std::shared_ptr<Platform::MenuModel> makeAddItemMenu(const MenuBarUI::MenuBarLayout &layout);
    void addAppearanceItems(Platform::MenuModel &menu, const MenuBarUI::MenuBarAppearance &appearance);
    std::shared_ptr<Platform::MenuModel> makeColorsMenu(const MenuBarUI::MenuBarAppearance &appearance);
    QList<UsageEngine::Account> accounts() const;

    // Reads the layout, changes it, hands it on.
    void apply(const std::function<MenuBarUI::MenuBarLayout(const MenuBarUI::MenuBarLayout &)> &change) const;
    void applyToItem(const QUuid &item, const std::function<void(MenuBarUI::MenuBarItem &)> &change) const;
    void applyToAppearance(const std::function<void(MenuBarUI::MenuBarAppearance &)> &change) const;

    // A one-line question with "Save" and "Cancel": the answer trimmed of
    // spaces and tabs, or none when cancelled.
    QCoro::Task<std::optional<QString>> askText(QString title, QString message, QString initial);

    QPointer<const UsageEngine::UsageStore> m_store;
    LayoutGetter m_layout;
    LayoutSetter m_setLayout;
    std::shared_ptr<TextPrompt> m_prompt;
};

} // namespace App
