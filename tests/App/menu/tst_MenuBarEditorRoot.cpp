// test-timeout: 120
// The menu-bar editor inside the composition root's status menu: offered as
// "Menu Bar" once there is an account, made once, and its entries change,
// save and redraw the root's layout.
#include "RootHarness.h"

#include "menu/MenuBarEditor.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "UsageCore/MetricID.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

class MenuBarEditorRootTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editorInStatusMenu()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->start();

        const auto menu = root->menu();
        menu->rebuild();
        const Platform::MenuItem *menuBar = menu->find(QStringLiteral("Menu Bar"));
        QVERIFY(menuBar && menuBar->submenu);
        const Platform::MenuItem *session = menuBar->submenu->find(QStringLiteral("Claude 5-hour"));
        QVERIFY(session);
        QCOMPARE(session->check, Platform::MenuItem::Check::on);

        const int renders = root->renderCount();
        session->action();
        const UsageCore::MetricRef ref{RootHarness::claude().id, UsageCore::MetricID::claudeSession()};
        QVERIFY(!root->layout().contains(ref));
        QVERIFY(root->renderCount() > renders);

        // Saved as the layout file.
        QFile file(RootHarness::file(QStringLiteral("menubar-layout.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(MenuBarUI::MenuBarLayout::fromJson(document.value(QStringLiteral("data"))), root->layout());

        // The next opening shows the change; the editor stays the same one.
        menu->rebuild();
        const Platform::MenuItem *again = menu->find(QStringLiteral("Menu Bar"));
        QVERIFY(again && again->submenu);
        QCOMPARE(again->submenu->find(QStringLiteral("Claude 5-hour"))->check, Platform::MenuItem::Check::off);
        QCOMPARE(root->findChildren<App::MenuBarEditor *>().size(), 1);
    }
};

QTEST_MAIN(MenuBarEditorRootTest)
#include "tst_MenuBarEditorRoot.moc"
