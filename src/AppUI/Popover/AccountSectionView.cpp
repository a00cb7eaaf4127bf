/*
 * Shows one account section and changes as few widgets as it can when the data changes.
 * setSection() drops an equal section; otherwise render() fills the heading, banner and note texts
 * and ends in renderReadings(), which also runs alone when the model's layout changes.
 * renderReadings() compares the wanted arrangement with the last one: the same one only gets new
 * row data, a different one empties the stack below the banner and fills it again. Reading widgets
 * live in a hash by metric, so they survive a new arrangement as long as their kind still fits.
 */
#include "AppUI/Popover/AccountSectionView.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Popover/AccountTab.h"
#include "AppUI/Popover/BannerView.h"
#include "AppUI/Popover/MetricCardView.h"
#include "AppUI/Popover/MetricRowView.h"
#include "AppUI/Popover/MoneyCardView.h"
#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/BusyIndicator.h"
#include "AppUI/Widgets/FitLabel.h"
#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PaintKey.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/SymbolLabel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// The plan text on a capsule of the secondary colour at 0.15.
class PlanBadge : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The fill is part of the key, so a change of palette draws the badge anew instead of
        // reusing the old picture.
        const QColor fill = Palette::resolve(Palette::Color::secondary, *this, 0.15);
        PaintKey key;
        key << PaintCache::labelKey(*this) << fill;
        {
            // This painter must be closed before QLabel::paintEvent opens its own: a widget takes
            // one active painter at a time.
            QPainter painter(this);
            if (m_paintCache.reuse(painter, *this, key.bytes()))
                return;
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        QLabel::paintEvent(event);
        // Kept only now, when both the capsule and the text on it are drawn.
        QPainter painter(this);
        m_paintCache.keep(painter, *this);
    }

private:
    PaintCache m_paintCache;
};

// Plain text format, so that a title or note containing "<" is shown as written and not read as
// markup.
QLabel *plainLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    PaintCache::attach(label);
    return label;
}

void setSecondary(QLabel *label)
{
    PaneText::setColor(label, Palette::Color::secondary);
}

} // namespace

// The model must not be null: it is connected to here and read without a check in
// renderReadings(). The grid widget has to be made before the layout that is installed on it,
// which the order of the members ensures.
AccountSectionView::AccountSectionView(PopoverModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_symbol(new SymbolLabel(QString(), 12, Palette::Color::primary, this))
    , m_title(plainLabel("sectionTitle", this))
    , m_plan(new PlanBadge(this))
    , m_loading(new QWidget(this))
    , m_grid(new QWidget(this))
    , m_gridLayout(new QGridLayout(m_grid))
    , m_stack(new QVBoxLayout(this))
    , m_sourceNote(plainLabel("sourceNote", this))
{
    setObjectName(QStringLiteral("accountSection"));
    m_symbol->setObjectName(QStringLiteral("sectionSymbol"));
    m_title->setFont(PopoverFonts::font(PopoverFonts::Style::subheadline, QFont::DemiBold));
    m_plan->setObjectName(QStringLiteral("planBadge"));
    m_plan->setTextFormat(Qt::PlainText);
    m_plan->setFont(PopoverFonts::font(PopoverFonts::Style::caption2, QFont::Medium));
    m_plan->setContentsMargins(6, 1, 6, 1);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(m_symbol, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addWidget(m_plan, 0, Qt::AlignVCenter);
    header->addStretch(1);

    auto *subtitle = new FitLabel(Qt::ElideMiddle, this);
    subtitle->setObjectName(QStringLiteral("sectionSubtitle"));
    subtitle->setFont(PopoverFonts::font(PopoverFonts::Style::caption));
    m_subtitle = subtitle;

    // The loading line, the card grid and the source note are made here but not put in the stack;
    // renderReadings() places those it needs, in order.
    m_loading->setObjectName(QStringLiteral("loadingLine"));
    auto *loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(6);
    loading->addWidget(new BusyIndicator(12, m_loading));
    QLabel *loadingText = plainLabel("loadingText", m_loading);
    loadingText->setText(Tr::tr("Loading\u2026"));
    loadingText->setFont(PopoverFonts::font(PopoverFonts::Style::caption));
    setSecondary(loadingText);
    loading->addWidget(loadingText);
    loading->addStretch(1);

    m_grid->setObjectName(QStringLiteral("cardGrid"));
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(8);
    m_gridLayout->setVerticalSpacing(8);
    // Equal stretch gives both columns the same width, and a lone card keeps to the left half.
    m_gridLayout->setColumnStretch(0, 1);
    m_gridLayout->setColumnStretch(1, 1);

    m_sourceNote->setFont(PopoverFonts::font(PopoverFonts::Style::caption2));

    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(10);
    // The subtitle sits right under the header (10 − 8 = 2 points apart), so
    // the two read as one block.
    auto *heading = new QVBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(2);
    heading->addLayout(header);
    heading->addWidget(m_subtitle);
    m_stack->addLayout(heading);
    // The layout touches the readings alone, so the heading and banner are not rendered again.
    connect(model, &PopoverModel::layoutChanged, this, &AccountSectionView::renderReadings);
}

void AccountSectionView::setSection(const Dashboard::AccountSection &section)
{
    // The flag lets the first call through even when the section equals the default one held since
    // construction.
    if (m_rendered && section == m_section)
        return;
    m_section = section;
    m_rendered = true;
    render();
}

void AccountSectionView::render()
{
    m_symbol->setSymbol(PaneSymbols::provider(m_section.provider));
    m_title->setText(m_section.title);
    m_plan->setText(m_section.plan.value_or(QString()));
    // Hidden when there is no plan, as the badge would otherwise paint an empty capsule.
    m_plan->setVisible(m_section.plan.has_value());
    auto *subtitle = static_cast<FitLabel *>(m_subtitle);
    // A display name and an address cut each on its own, so that the two
    // never read as one name.
    const QStringList &parts = m_section.subtitleParts;
    if (parts.size() == 2)
        subtitle->setTextPair(parts.first(), Dashboard::subtitleSeparator(), parts.last());
    else
        subtitle->setText(m_section.subtitle());
    subtitle->setColor(Palette::Color::secondary);

    if (m_section.banner) {
        if (!m_banner) {
            m_banner = new BannerView(*m_section.banner, {}, this);
            // Index 0 is the heading, so the banner goes right under it. renderReadings() never
            // takes these two out, which keeps the position valid.
            m_stack->insertWidget(1, m_banner);
        }
        m_banner->setBanner(*m_section.banner);
        // The callback may outlive both this section and the model, so it holds a guarded pointer
        // and copies of the ids rather than this view.
        const QPointer<PopoverModel> model(m_model);
        const UsageCore::ProviderID provider = m_section.provider;
        const UsageCore::AccountID account = m_section.id;
        // Set at each render, because the view can be given another account while the banner
        // stays.
        m_banner->setSignInAgain([model, provider, account] {
            if (model)
                model->signInAgain(provider, account);
        });
    } else if (m_banner) {
        // Deleting the widget also takes it out of the stack.
        delete m_banner;
        m_banner = nullptr;
    }

    m_sourceNote->setText(m_section.sourceNote.value_or(QString()));
    setSecondary(m_sourceNote);
    renderReadings();
}

// Brings the readings in line with m_section and the model's layout. On a rebuild the order down
// the stack is loading line, card grid, full-width widgets, source note.
void AccountSectionView::renderReadings()
{
    const bool cards = m_model->layout() == UsageEngine::PopoverLayout::cards;
    Arrangement arrangement;
    arrangement.cards = cards;
    for (const Dashboard::Row &row : std::as_const(m_section.rows))
        arrangement.rows.append({row.id, cards && row.isMoney});
    arrangement.loading = m_section.rows.isEmpty() && !m_section.banner;
    arrangement.sourceNote = m_section.sourceNote.has_value();
    // Before the first pass the optional is empty and equals nothing, so the widgets are always
    // placed once.
    if (arrangement == m_arrangement) {
        // Every widget stays where it is: only what they show is updated,
        // and the section is not laid out again for that.
        for (const Dashboard::Row &row : std::as_const(m_section.rows)) {
            if (auto *view = qobject_cast<ReadingView *>(m_readings.value(row.id)))
                view->setRow(row);
        }
        return;
    }
    m_arrangement = arrangement;

    // Take everything below the banner out of the stack; widgets stay alive.
    for (QWidget *w : {m_loading, m_grid, static_cast<QWidget *>(m_sourceNote)})
        m_stack->removeWidget(w);
    for (QWidget *w : std::as_const(m_readings)) {
        m_stack->removeWidget(w);
        m_gridLayout->removeWidget(w);
    }

    QHash<UsageCore::MetricID, QWidget *> kept;
    QList<QWidget *> percentCards;
    QList<QWidget *> stacked;
    for (const Dashboard::Row &row : std::as_const(m_section.rows)) {
        // Taking each used widget out leaves in m_readings just those whose metric is gone.
        QWidget *w = m_readings.take(row.id);
        if (!cards) {
            // The cast gives null both for a metric without a widget and for one whose widget is
            // of another kind, for example a card after a switch to the list. Deleting null does
            // nothing, so one branch serves both cases.
            auto *view = qobject_cast<MetricRowView *>(w);
            if (!view) {
                delete w;
                view = new MetricRowView(row, this);
            }
            view->setRow(row);
            w = view;
            stacked.append(w);
        } else if (row.isMoney) {
            auto *view = qobject_cast<MoneyCardView *>(w);
            if (!view) {
                delete w;
                view = new MoneyCardView(row, this);
            }
            view->setRow(row);
            w = view;
            // Money cards share the list with the rows, and so get the full width under the grid.
            stacked.append(w);
        } else {
            auto *view = qobject_cast<MetricCardView *>(w);
            if (!view) {
                delete w;
                view = new MetricCardView(row, this);
            }
            view->setRow(row);
            w = view;
            percentCards.append(w);
        }
        kept.insert(row.id, w);
    }
    // What is left belongs to metrics that are no longer in the section.
    qDeleteAll(m_readings);
    m_readings = kept;

    const bool loading = m_section.rows.isEmpty() && !m_section.banner;
    if (loading)
        m_stack->addWidget(m_loading);
    // Out of the stack it would still be drawn at its last place, so it has to be hidden too; the
    // same goes for the grid and the note.
    m_loading->setVisible(loading);

    // Fills row by row: cards 0, 1 and 2 go to (0, 0), (0, 1) and (1, 0).
    for (int i = 0; i < percentCards.size(); ++i)
        m_gridLayout->addWidget(percentCards[i], i / 2, i % 2, Qt::AlignTop);
    if (!percentCards.isEmpty())
        m_stack->addWidget(m_grid);
    m_grid->setVisible(!percentCards.isEmpty());

    for (QWidget *w : std::as_const(stacked))
        m_stack->addWidget(w);
    // A child made while its parent is already on screen starts hidden.
    for (QWidget *w : std::as_const(m_readings))
        w->show();

    if (m_section.sourceNote)
        m_stack->addWidget(m_sourceNote);
    m_sourceNote->setVisible(m_section.sourceNote.has_value());
    updateGeometry();
}

} // namespace AppUI
