/*
 * Stacks a header, a framed box for the caller's rows and a footer, and supplies the text helpers
 * that style labels alike. A header or footer with empty text is hidden, so the layout gives it
 * neither height nor spacing.
 */
#include "AppUI/PaneSection.h"

#include <QLabel>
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

namespace PaneText {

QLabel *label(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The default format guesses, and would render text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void styleCaption(QLabel *label, Palette::Color color)
{
    QFont font = label->font();
    // pointSizeF is -1 for a font sized in pixels; 10 then stands in, giving 8.5 pt. The factor
    // applies to the label's current font, so styling a label twice shrinks it twice.
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    font.setPointSizeF(size * 0.85);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::resolve(color, *label));
    label->setPalette(palette);
}

QLabel *caption(const QString &text, Palette::Color color, QWidget *parent)
{
    QLabel *result = label(text, parent);
    result->setWordWrap(true);
    styleCaption(result, color);
    return result;
}

QString escapeMnemonic(const QString &text)
{
    QString escaped = text;
    // Qt takes a single ampersand as a shortcut marker: "R&D" would lose it and underline the D,
    // while "R&&D" shows as "R&D".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

} // namespace PaneText

} // namespace AppUI
