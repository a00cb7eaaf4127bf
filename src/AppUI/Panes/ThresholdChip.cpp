/*
 * Draws a capsule holding a percentage and a round remove button. The value is fixed at
 * construction and feeds the label, the button's text and the argument of onRemove. A click only
 * reports the value through that callback; the chip neither hides nor deletes itself, so taking it
 * away is up to whoever set the callback.
 */
#include "AppUI/Panes/ThresholdChip.h"

#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "UsageCore/UsageFormat.h"
#include "AppUI/Widgets/SymbolName.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace AppUI {

using namespace SymbolLiterals;

namespace {

QPixmap removeMark(const QWidget &button, int points)
{
    // At least two pixels per point, so the thin cross stays sharp: 14 points give a pixmap of 28
    // by 28 or more.
    const qreal ratio = std::max<qreal>(2.0, button.devicePixelRatioF());
    QPixmap pixmap(QSize(points, points) * ratio);
    // Set before the painter opens, so that all the drawing below is in points.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::resolve(Palette::Color::secondary, button));
    painter.drawEllipse(QRectF(0.5, 0.5, points - 1, points - 1));
    QPen cross(button.palette().color(QPalette::Base), 1.6);
    cross.setCapStyle(Qt::RoundCap);
    painter.setPen(cross);
    // For 14 points the centre is 7 and the arm 2.8, so the strokes run from 4.2 to 9.8 inside the
    // disc.
    const qreal c = points / 2.0, arm = points * 0.2;
    painter.drawLine(QPointF(c - arm, c - arm), QPointF(c + arm, c + arm));
    painter.drawLine(QPointF(c - arm, c + arm), QPointF(c + arm, c - arm));
    return pixmap;
}

} // namespace

ThresholdChip::ThresholdChip(double value, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
{
    setObjectName(QStringLiteral("thresholdChip"));
    setProperty("threshold", value);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(3);

    const QString percent = UsageCore::UsageFormat::percent(value);
    m_text = new QLabel(percent, this);
    m_text->setObjectName(QStringLiteral("thresholdText"));
    m_text->setTextFormat(Qt::PlainText);
    // Digits of one width, so chips do not jitter.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(m_text->font().pointSizeF());
    m_text->setFont(digits);
    layout->addWidget(m_text);

    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("removeThresholdButton"));
    m_remove->setAutoRaise(true);
    PaneSymbols::decorate(m_remove, "xmark.circle.fill"_symbol,
                          Tr::tr("Remove %1").arg(percent), 14);
    // A grey disc with a light cross, drawn here: the symbol's cut-out
    // cross closes up at this size and leaves a dark ring.
    m_remove->setIcon(QIcon(removeMark(*m_remove, 14)));
    m_remove->setIconSize(QSize(14, 14));
    // onRemove is looked up at the click, so it may be set after construction; left empty, the
    // click does nothing. It gets the exact value, not the formatted percentage.
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (onRemove)
            onRemove(m_value);
    });
    layout->addWidget(m_remove);
}

void ThresholdChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::resolve(Palette::Color::secondary, *this, 0.15));
    // Half a point in on each side keeps the smoothed edge inside the widget; a radius of half the
    // height makes the ends round.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

} // namespace AppUI
