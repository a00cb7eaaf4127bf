#include "AppUI/Panes/ThresholdChip.h"

#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/Symbols.h"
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
    // A grey disc whose cut-out cross shows the chip through it, as the
    // secondary text beside it: black, the small cross closed up into a ring.
    const qreal ratio = std::max<qreal>(2.0, m_remove->devicePixelRatioF());
    m_remove->setIcon(QIcon(QPixmap::fromImage(
        Symbols::image("xmark.circle.fill"_symbol, 14, Palette::resolve(Palette::Color::secondary, *m_remove), ratio))));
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
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

} // namespace AppUI
