#include "AppUI/Popover/AccountTabs.h"

#include "AppUI/Popover/AccountTab.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace AppUI {

AccountTabs::AccountTabs(std::function<void(const UsageCore::AccountID &)> select, QWidget *parent)
    : QScrollArea(parent)
    , m_select(std::move(select))
    , m_strip(new QWidget)
    , m_layout(new QHBoxLayout(m_strip))
{
    setObjectName(QStringLiteral("accountTabs"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout->setContentsMargins(14, 8 - 2, 14, 8);
    m_layout->setSpacing(6 - 2);
    m_layout->addStretch(1);
    m_strip->setAutoFillBackground(false);
    setWidget(m_strip);
    viewport()->setAutoFillBackground(false);
}

QList<AccountTab *> AccountTabs::tabs() const
{
    QList<AccountTab *> result;
    for (const UsageCore::AccountID &id : m_order)
        result.append(m_tabs.value(id));
    return result;
}

void AccountTabs::setSections(const QList<Dashboard::AccountSection> &sections,
                              const std::optional<UsageCore::AccountID> &selected)
{
    QList<UsageCore::AccountID> order;
    for (const Dashboard::AccountSection &section : sections) {
        AccountTab *tab = m_tabs.value(section.id);
        if (!tab) {
            tab = new AccountTab(m_strip);
            tab->setObjectName(QStringLiteral("accountTab_") + section.id.rawValue);
            const UsageCore::AccountID id = section.id;
            connect(tab, &QAbstractButton::clicked, this, [this, id] {
                if (m_select)
                    m_select(id);
            });
            m_tabs.insert(section.id, tab);
        }
        tab->set(section, selected && *selected == section.id);
        order.append(section.id);
    }
    for (auto it = m_tabs.begin(); it != m_tabs.end();) {
        if (!order.contains(it.key())) {
            delete it.value();
            it = m_tabs.erase(it);
        } else {
            ++it;
        }
    }
    if (order != m_order) {
        for (const UsageCore::AccountID &id : order)
            m_layout->removeWidget(m_tabs.value(id));
        for (int i = 0; i < order.size(); ++i)
            m_layout->insertWidget(i, m_tabs.value(order[i]), 0, Qt::AlignVCenter);
        m_order = order;
    }
    for (AccountTab *tab : std::as_const(m_tabs))
        tab->show();
    updateGeometry();

    // Only a change of selection moves the strip: the 30 s redraw leaves
    // where the user scrolled to alone.
    if (selected != m_selected) {
        m_selected = selected;
        revealSelected();
        // Once the strip has its new size.
        QTimer::singleShot(0, this, &AccountTabs::revealSelected);
    }
}

void AccountTabs::revealSelected()
{
    if (!m_selected)
        return;
    if (AccountTab *tab = m_tabs.value(*m_selected)) {
        m_layout->activate();
        ensureWidgetVisible(tab, 14, 0);
    }
}

void AccountTabs::wheelEvent(QWheelEvent *event)
{
    // The strip only scrolls sideways: an ordinary (vertical) wheel moves it
    // too, as a horizontal one does.
    const QPoint delta = event->angleDelta();
    if (qAbs(delta.y()) > qAbs(delta.x())) {
        QCoreApplication::sendEvent(horizontalScrollBar(), event);
        return;
    }
    QScrollArea::wheelEvent(event);
}

QSize AccountTabs::sizeHint() const
{
    return {340, m_strip->sizeHint().height()};
}

QSize AccountTabs::minimumSizeHint() const
{
    return {0, m_strip->sizeHint().height()};
}

} // namespace AppUI
