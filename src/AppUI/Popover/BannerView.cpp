/*
 * Shows one account notice as a tinted row with a symbol, wrapped text and, for one kind, a
 * button. The constructor builds the child widgets and layouts once; render() then fills in what
 * depends on the banner, and setBanner() runs it again only when the banner differs. The kind
 * alone decides symbol, colour and button, so a new kind needs a case in both switches.
 * paintEvent() takes its tint from the stored banner, so that is replaced before render() asks for
 * a repaint.
 */
#include "AppUI/Popover/BannerView.h"

#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/SymbolLabel.h"
#include "AppUI/Widgets/SymbolName.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace AppUI {

using namespace SymbolLiterals;

namespace {

// The same colour serves the symbol at full strength and the background at 0.12. The return after
// the switch only serves a value outside the enumeration.
Palette::Color colorOf(Dashboard::Banner::Kind kind)
{
    switch (kind) {
    case Dashboard::Banner::Kind::signInAgain:
        return Palette::Color::orange;
    case Dashboard::Banner::Kind::failed:
        return Palette::Color::yellow;
    case Dashboard::Banner::Kind::stale:
    case Dashboard::Banner::Kind::paused:
        return Palette::Color::secondary;
    }
    return Palette::Color::secondary;
}

} // namespace

// A failure and a needed sign-in share the triangle, so only orange against yellow and the button
// tell them apart.
QString BannerView::symbol(Dashboard::Banner::Kind kind)
{
    switch (kind) {
    case Dashboard::Banner::Kind::signInAgain:
    case Dashboard::Banner::Kind::failed:
        return "exclamationmark.triangle.fill"_symbol;
    case Dashboard::Banner::Kind::stale:
        return "clock.arrow.circlepath"_symbol;
    case Dashboard::Banner::Kind::paused:
        return "pause.circle"_symbol;
    }
    return {};
}

BannerView::BannerView(const Dashboard::Banner &banner, std::function<void()> signInAgain, QWidget *parent)
    : QWidget(parent)
    , m_banner(banner)
    , m_signInAgain(std::move(signInAgain))
    , m_symbol(new SymbolLabel(symbol(banner.kind), 13, colorOf(banner.kind), this))
    , m_message(new QLabel(this))
    , m_button(new QPushButton(Tr::tr("Sign In Again\u2026"), this))
{
    setObjectName(QStringLiteral("banner"));
    m_symbol->setObjectName(QStringLiteral("bannerSymbol"));
    m_message->setObjectName(QStringLiteral("bannerMessage"));
    m_button->setObjectName(QStringLiteral("signInAgainButton"));
    // The message can carry text taken from an account's state; as plain text, any markup in it
    // shows literally instead of being interpreted by the label.
    m_message->setTextFormat(Qt::PlainText);
    PaintCache::attach(m_message);
    m_message->setWordWrap(true);
    m_message->setFont(PopoverFonts::font(PopoverFonts::Style::caption));
    m_button->setFont(PopoverFonts::font(PopoverFonts::Style::caption));
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The action is looked up at the click, so one given later through setSignInAgain() works
    // without a new connection. An empty one makes the click do nothing, where calling it would
    // throw.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_signInAgain)
            m_signInAgain();
    });

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addWidget(m_message);
    texts->addWidget(m_button, 0, Qt::AlignLeft);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    // The message, the accessible name and the button's visibility get their first values here.
    render();
}

void BannerView::setBanner(const Dashboard::Banner &banner)
{
    if (banner == m_banner)
        return;
    m_banner = banner;
    render();
}

void BannerView::render()
{
    m_symbol->setSymbol(symbol(m_banner.kind));
    m_symbol->setColor(colorOf(m_banner.kind));
    m_message->setText(m_banner.message);
    // A hidden button takes no room in the layout, so the other kinds are only as tall as their
    // text needs.
    m_button->setVisible(m_banner.kind == Dashboard::Banner::Kind::signInAgain);
    setAccessibleName(m_banner.message);
    update();
}

void BannerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::resolve(colorOf(m_banner.kind), *this, 0.12));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

} // namespace AppUI
