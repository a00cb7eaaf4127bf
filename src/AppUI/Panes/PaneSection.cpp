/*
 * Provides the common frame of the settings panes: a scrolling form, titled boxes to put in it,
 * and helpers that give labels, captions and buttons the same look. A pane calls paneForm() once,
 * adds sections to the returned layout, and fills each section through its rows layout. Text
 * colours go through setColor(), which either binds a palette colour or fixes a plain one.
 */
#include "AppUI/Panes/PaneSection.h"

#include "AppUI/Widgets/ElidedLabel.h"
#include "AppUI/Widgets/TextColorBinding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace AppUI {

PaneSection::PaneSection(const QString &header, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);

    m_header = PaneText::label(header, this);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    // A long header (an item's summary, an account's name) wraps rather
    // than widening the pane.
    m_header->setWordWrap(true);
    // A hidden widget takes no room in the layout, so a section without a header starts directly
    // with its box.
    m_header->setVisible(!header.isEmpty());
    outer->addWidget(m_header);

    m_box = new QFrame(this);
    m_box->setFrameShape(QFrame::StyledPanel);
    m_box->setFrameShadow(QFrame::Plain);
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(10, 8, 10, 8);
    m_rows->setSpacing(8);
    outer->addWidget(m_box);

    m_footer = PaneText::caption({}, Palette::Color::secondary, this);
    m_footer->hide();
    outer->addWidget(m_footer);
}

void PaneSection::setHeader(const QString &text)
{
    m_header->setText(text);
    m_header->setVisible(!text.isEmpty());
}

void PaneSection::setFooter(const QString &text)
{
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

// The returned layout is installed on the scrolled content widget, so its parentWidget() is the
// right parent for sections. The pane must not have a layout yet.
QVBoxLayout *paneForm(QWidget *pane)
{
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(pane);
    // Lets the content follow the width of the area, which wrapping labels need.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the controls inside, never to the frameless area itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(20, 16, 20, 16);
    form->setSpacing(18);
    return form;
}

namespace PaneText {

QLabel *label(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Names and other outside text may contain "<" or "&"; the automatic format could read them as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setColor(QWidget *widget, Palette::Color color, QPalette::ColorRole role)
{
    TextColorBinding::bind(widget, color, role);
}

void setColor(QWidget *widget, const QColor &color, QPalette::ColorRole role)
{
    // The binding goes first, or it could later put its own colour over this one. Other roles keep
    // theirs.
    TextColorBinding::unbind(widget, role);
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

QPushButton *button(const QString &title, const QString &name, QWidget *parent)
{
    auto *result = new QPushButton(escapeMnemonic(title), parent);
    result->setObjectName(name);
    // In a dialog, Return would otherwise press an auto-default button while the user is typing in
    // a field.
    result->setAutoDefault(false);
    return result;
}

void styleCaption(QLabel *label, Palette::Color color)
{
    QFont font = label->font();
    // pointSizeF() is -1 for a font sized in pixels, so 10 stands in and gives 8.5. A 12 point
    // font becomes 10.2; styling the same label twice would shrink it again.
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    font.setPointSizeF(size * 0.85);
    label->setFont(font);
    setColor(label, color);
}

QLabel *caption(const QString &text, Palette::Color color, QWidget *parent)
{
    QLabel *result = label(text, parent);
    result->setWordWrap(true);
    styleCaption(result, color);
    return result;
}

QHBoxLayout *labelledRow(QVBoxLayout *rows, QWidget *parent, const QString &title, QWidget *control,
                         const QString &labelName)
{
    auto *row = new QHBoxLayout;
    QLabel *titleLabel = label(title, parent);
    if (!labelName.isEmpty())
        titleLabel->setObjectName(labelName);
    titleLabel->setBuddy(control);
    row->addWidget(titleLabel);
    row->addStretch(1);
    row->addWidget(control);
    rows->addLayout(row);
    return row;
}

QLabel *elidedLabel(const QString &text, QWidget *parent, Qt::TextElideMode mode)
{
    auto *result = new ElidedLabel(mode, parent);
    result->setText(text);
    return result;
}

void letShrink(QComboBox *picker)
{
    // Sizes the picker for about 14 characters instead of its longest entry, so a long name cannot
    // widen the pane.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(14);
}

QString escapeMnemonic(const QString &text)
{
    QString escaped = text;
    // Qt shows "&&" as one ampersand, so "Q&A" becomes "Q&&A" and reads "Q&A". Apply it once only:
    // a second pass would show two.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

} // namespace PaneText

} // namespace AppUI
