// The popover as a user sees it with five accounts with long names, in the
// card and the list layout: a picture of each is kept, every symbol is
// drawn and nothing reaches past the popover's edge.

#include "PopoverTestData.h"
#include "TestEnvironment.h"

#include "AppUI/Popover/AccountTab.h"
#include "AppUI/Popover/AccountTabs.h"
#include "AppUI/Popover/IconButton.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverView.h"
#include "AppUI/Widgets/SymbolLabel.h"
#include "AppUI/Widgets/Symbols.h"
#include "UsageEngine/UsageStore.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace AppUI;
using UsageCore::AccountID;
using UsageCore::ProviderID;

namespace {

struct Fixture {
    UsageEngine::UsageStore store;
    UsageCore::ManualClock clock{PopoverTestData::fetchedAt() + 300};
    PopoverModel model{&store, nullptr};
    std::unique_ptr<PopoverView> view;

    Fixture()
    {
        model.setClock(&clock);
        const struct {
            const char *id;
            ProviderID provider;
            const char *label;
            const char *nickname;
        } accounts[] = {
            {"a1", ProviderID::claude, "maximilian.oberhuber-schwarzenegger@research-lab.example.com",
             "Research group shared subscription"},
            {"a2", ProviderID::claude, "personal.account.with.a.long.address@example.org", nullptr},
            {"a3", ProviderID::codex, "engineering-team-codex-seat-number-seven@company.example", nullptr},
            {"a4", ProviderID::codex, "codex.second@example.com", "Evenings"},
            {"a5", ProviderID::console, "billing-and-invoices@organisation.example", "API console"},
        };
        UsageEngine::AccountList list;
        for (const auto &a : accounts)
            list.append(PopoverTestData::account(QString::fromLatin1(a.id), a.provider, QString::fromLatin1(a.label),
                                                 a.nickname ? std::optional(QString::fromLatin1(a.nickname))
                                                            : std::nullopt));
        store.setAccounts(list);
        for (const auto &a : accounts)
            store.record(PopoverTestData::snapshotFor(AccountID(QString::fromLatin1(a.id)), a.provider));
    }

    PopoverView &show(UsageEngine::PopoverLayout layout)
    {
        model.setLayout(layout);
        view = std::make_unique<PopoverView>(&model);
        view->show();
        view->render();
        view->adjustSize();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
        return *view;
    }
};

QStringList overflowing(QWidget *root)
{
    QStringList found;
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (!child->isVisibleTo(root) || child->isWindow() || qobject_cast<QScrollBar *>(child))
            continue;
        // The tab strip scrolls its own tabs.
        bool inTabStrip = false;
        for (QWidget *p = child->parentWidget(); p && p != root; p = p->parentWidget())
            inTabStrip |= qobject_cast<AccountTabs *>(p) != nullptr;
        if (inTabStrip)
            continue;
        const int right = child->mapTo(root, QPoint(child->width(), 0)).x();
        if (right > root->width() + 1)
            found.append(child->objectName() + u'(' + QString::fromLatin1(child->metaObject()->className()) + u')');
    }
    return found;
}

} // namespace

class TestPopoverLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("No image for the symbol")));
    }

    void layouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("name");
        QTest::newRow("cards") << int(UsageEngine::PopoverLayout::cards) << "cards";
        QTest::newRow("list") << int(UsageEngine::PopoverLayout::list) << "list";
    }
    void layouts()
    {
        QFETCH(int, layout);
        QFETCH(QString, name);
        Fixture f;
        PopoverView &view = f.show(UsageEngine::PopoverLayout(layout));
        QVERIFY(view.grab().save(TestEnvironment::outputFolder() + QStringLiteral("/popover-%1-five-accounts.png").arg(name)));
        auto *tabs = view.findChild<AccountTabs *>(QStringLiteral("accountTabs"));
        QVERIFY(tabs && tabs->isVisible());
        QCOMPARE(tabs->tabs().size(), 5);
        const QStringList past = overflowing(&view);
        QVERIFY2(past.isEmpty(), qPrintable(past.join(u' ')));
        // Every symbol shown has an image, no stand-in.
        const auto symbols = view.findChildren<SymbolLabel *>();
        for (SymbolLabel *symbol : symbols) {
            if (symbol->isVisibleTo(&view))
                QVERIFY2(Symbols::exists(symbol->symbol()), qPrintable(symbol->symbol()));
        }
        const auto labels = view.findChildren<QLabel *>();
        for (QLabel *label : labels)
            QVERIFY(label->text() != QStringLiteral("\u2022"));
        // The header's buttons say what they do.
        const auto buttons = view.findChildren<IconButton *>();
        QVERIFY(buttons.size() >= 2);
        for (IconButton *button : buttons) {
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->symbol()));
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->symbol()));
        }
        // Each account in turn.
        for (AccountTab *tab : tabs->tabs()) {
            tab->click();
            QCoreApplication::processEvents();
            QVERIFY2(overflowing(&view).isEmpty(), qPrintable(overflowing(&view).join(u' ')));
        }
        QVERIFY(view.grab().save(TestEnvironment::outputFolder()
                                 + QStringLiteral("/popover-%1-five-accounts-last.png").arg(name)));
    }
};

QTEST_MAIN(TestPopoverLook)
#include "tst_PopoverLook.moc"
