/*
 * Builds an arrow button above an indented content area and shows or hides the content with it.
 * The button's checked state is the one record of being open, and setOpen() brings the arrow and
 * the content in line with it.
 */
#include "AppUI/Widgets/DisclosureGroup.h"

#include "AppUI/Panes/PaneSection.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace AppUI {

DisclosureGroup::DisclosureGroup(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("disclosureButton"));
    m_button->setCheckable(true);
    m_button->setChecked(false);
    m_button->setAutoRaise(true);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setArrowType(Qt::RightArrow);
    layout->addWidget(m_button, 0, Qt::AlignLeft);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("disclosureContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(18, 0, 0, 0);
    m_contentLayout->setSpacing(6);
    // Matches the unchecked button and the right arrow set above, as setOpen() is not called here.
    m_content->setVisible(false);
    layout->addWidget(m_content);

    setTitle(title);
    // clicked() is not emitted by setChecked(), so setOpen() can set the button without being
    // called again.
    connect(m_button, &QToolButton::clicked, this, [this](bool checked) { setOpen(checked); });
}

bool DisclosureGroup::isOpen() const
{
    // The content's isVisible() would not do: it is also false while the window around it is
    // hidden.
    return m_button->isChecked();
}

void DisclosureGroup::setOpen(bool open)
{
    m_button->setChecked(open);
    m_button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(open);
}

void DisclosureGroup::setTitle(const QString &title)
{
    m_button->setText(PaneText::escapeMnemonic(title));
}

} // namespace AppUI
