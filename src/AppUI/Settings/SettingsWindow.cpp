/*
 * Shows a sidebar of panes and swaps the selected pane's widget in beside it. The navigation
 * object holds the selection: a click in the sidebar sets it there, and its paneChanged signal
 * then rebuilds the detail area and brings the sidebar back in line. Code elsewhere that sets the
 * pane takes the same path. Each pane comes with an optional commit callback, which runs before
 * the pane is replaced and when the window is hidden by the application.
 */
#include "AppUI/Settings/SettingsWindow.h"

#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Settings/SettingsNavigation.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/Symbols.h"
#include "AppUI/Widgets/VisualTabOrder.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// Kept apart from Qt::UserRole, which holds the pane's raw value on the same item.
constexpr int symbolRole = Qt::UserRole + 1;

} // namespace

SettingsWindow::SettingsWindow(SettingsModel *model, SettingsNavigation *navigation, SettingsPaneFactory factory,
                               QWidget *parent)
    : QWidget(parent), m_model(model), m_navigation(navigation), m_factory(std::move(factory))
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(Tr::tr("Tallybird Settings"));
    setMinimumSize(minimumWidth, minimumHeight);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_sidebar = new QListWidget(this);
    m_sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    m_sidebar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_sidebar->resize(sidebarIdealWidth, m_sidebar->height());
    for (SettingsPane pane : SettingsPanes::allCases()) {
        auto *item = new QListWidgetItem(SettingsPanes::title(pane), m_sidebar);
        item->setData(Qt::UserRole, SettingsPanes::rawValue(pane));
        const QString symbol = SettingsPanes::symbol(pane);
        item->setData(symbolRole, symbol);
        item->setIcon(Symbols::icon(symbol, 16, *m_sidebar));
    }
    layout->addWidget(m_sidebar);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(20, 16, 20, 16);
    m_title = new QLabel(right);
    m_title->setObjectName(QStringLiteral("settingsPaneTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    rightLayout->addWidget(m_title);
    m_detail = new QWidget(right);
    m_detail->setObjectName(QStringLiteral("settingsDetail"));
    m_detailLayout = new QVBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_detail, 1);
    layout->addWidget(right, 1);

    // Connected after the rows are filled, so filling the list can't change the selected pane.
    connect(m_sidebar, &QListWidget::currentRowChanged, this, &SettingsWindow::sidebarRowChosen);
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, [this] {
        // An empty selection is not a choice: the current pane stays selected.
        if (m_sidebar->selectedItems().isEmpty())
            renderSidebar();
    });
    connect(m_navigation, &SettingsNavigation::paneChanged, this, &SettingsWindow::showSelectedPane);

    // The desktop's close keys (Ctrl+W, Ctrl+F4) close the window.
    auto *closeKey = new QShortcut(QKeySequence::Close, this);
    closeKey->setObjectName(QStringLiteral("closeShortcut"));
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    // The navigation already holds a pane but signals only changes, so the first one has to be
    // built by hand.
    showSelectedPane();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::renderSidebar()
{
    // Without the blocker, setting the row would call sidebarRowChosen and the selection handler
    // again from within their own update.
    const QSignalBlocker blocker(m_sidebar);
    const int row = int(SettingsPanes::allCases().indexOf(m_navigation->pane()));
    m_sidebar->setCurrentRow(row);
    // Selected explicitly because the row may already be current while its highlight was cleared,
    // as after an empty selection.
    if (QListWidgetItem *item = m_sidebar->item(row))
        item->setSelected(true);
}

void SettingsWindow::sidebarRowChosen(int row)
{
    const QList<SettingsPane> panes = SettingsPanes::allCases();
    // Qt reports row -1 when there is no current item; the sidebar then returns to the pane held
    // by the navigation. Valid rows run from 0 to 7 for the eight panes.
    if (row < 0 || row >= panes.size()) {
        renderSidebar();
        return;
    }
    m_navigation->setPane(panes[row]);
}

void SettingsWindow::commitPendingEdits()
{
    // The QPointer turns null if the pane's widget is destroyed elsewhere, which keeps the
    // callback from running for a widget that is gone.
    if (m_paneWidget && m_commit)
        m_commit();
}

void SettingsWindow::showSelectedPane()
{
    // Must come first: the callback still belongs to the old pane, although the navigation already
    // returns the new one.
    commitPendingEdits();
    if (m_paneWidget) {
        m_detailLayout->removeWidget(m_paneWidget);
        m_paneWidget->hide();
        // Deletion waits for the event loop because the change may have been started by a control
        // inside this pane. Until then the widget is still alive, hence the hide() before it.
        m_paneWidget->deleteLater();
    }
    m_paneWidget = nullptr;
    m_commit = {};

    const SettingsPane pane = m_navigation->pane();
    SettingsPaneView view = m_factory ? m_factory(pane, m_model) : SettingsPaneFactories::placeholder(pane);
    // A factory may return no widget; the placeholder then takes its place, so the lines below can
    // use the widget without a check.
    if (!view.widget)
        view = SettingsPaneFactories::placeholder(pane);
    view.widget->setProperty("settingsPane", SettingsPanes::rawValue(pane));
    m_detailLayout->addWidget(view.widget);
    m_paneWidget = view.widget;
    m_commit = std::move(view.commitPendingEdits);
    m_title->setText(SettingsPanes::title(pane));
    renderSidebar();
}

bool SettingsWindow::focusNextPrevChild(bool next)
{
    // Applied again on each focus move, so controls that were added or moved since the last one
    // are taken into account.
    if (m_paneWidget)
        VisualTabOrder::apply(m_paneWidget);
    if (!QWidget::focusNextPrevChild(next))
        return false;
    // A control below the fold scrolls into view.
    for (QWidget *w = focusWidget(); w; w = w->parentWidget()) {
        // Climbs from the focused control and stops at the nearest enclosing scroll area; outer
        // ones are not scrolled.
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(focusWidget());
            break;
        }
    }
    return true;
}

void SettingsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, for example on minimizing, and neither commit
    // nor signal. Otherwise edits are committed before hidden() is emitted.
    if (!event->spontaneous()) {
        commitPendingEdits();
        Q_EMIT hidden();
    }
}

} // namespace AppUI
