/*
 * Lists usage windows as rows with a label on the left and the peak on the right. Each display()
 * call throws the old rows away, has HistoryAnalysis derive the windows from the samples, and
 * builds new rows from them, or hides the section when there are none.
 */
#include "AppUI/Panes/HistoryWindowsSection.h"

#include "AppUI/Panes/HistoryDateText.h"
#include "UsageCore/UsageFormat.h"
#include "UsageEngine/HistoryAnalysis.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace AppUI {

namespace {

// Gives the free-standing tr() calls here the translation context "AppUI" instead of a class name.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

} // namespace

HistoryWindowsSection::HistoryWindowsSection(QWidget *parent)
    //: Header of the list of past usage windows (5-hour or weekly periods), not computer windows.
    : PaneSection(Tr::tr("Windows"), parent)
{
    setObjectName(QStringLiteral("historyWindowsSection"));
    // Stays hidden until display() finds a window.
    hide();
}

QString HistoryWindowsSection::windowLabel(const UsageEngine::UsageWindowSummary &window, UsageCore::Timestamp now)
{
    if (!window.resetsAt)
        return Tr::tr("From %1").arg(HistoryDateText::mediumDateShortTime(window.firstSample));
    // A reset exactly at `now` already counts as past.
    if (*window.resetsAt > now)
        return Tr::tr("Current, resets %1").arg(HistoryDateText::mediumDateShortTime(*window.resetsAt));
    return Tr::tr("Reset %1").arg(HistoryDateText::mediumDateShortTime(*window.resetsAt));
}

QString HistoryWindowsSection::peakText(double peakPercent)
{
    return Tr::tr("peak %1").arg(UsageCore::UsageFormat::percent(peakPercent));
}

void HistoryWindowsSection::display(const QList<UsageEngine::UsageSample> &samples, UsageCore::Timestamp now)
{
    // Positional rows, rebuilt.
    while (QLayoutItem *item = rows()->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater() acts only once control is back in the event loop, so the old row is
            // hidden at once to keep it from showing beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting it does not delete its
        // widget.
        delete item;
    }
    QList<UsageEngine::UsageWindowSummary> windows = UsageEngine::HistoryAnalysis::windows(samples);
    // Reversing must come before the cut, which drops entries from the tail: of 15 windows, the
    // three oldest go.
    std::reverse(windows.begin(), windows.end());
    if (windows.size() > maximumRows)
        windows.resize(maximumRows);
    m_rowCount = int(windows.size());
    setVisible(!windows.isEmpty());

    for (int position = 0; position < windows.size(); ++position) {
        const UsageEngine::UsageWindowSummary &window = windows.at(position);
        auto *row = new QWidget(box());
        row->setObjectName(QStringLiteral("historyWindowRow"));
        row->setProperty("position", position);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel *label = PaneText::label(windowLabel(window, now), row);
        label->setObjectName(QStringLiteral("historyWindowLabel"));
        line->addWidget(label);
        line->addStretch(1);
        QLabel *peak = PaneText::label(peakText(window.peakPercent), row);
        peak->setObjectName(QStringLiteral("historyWindowPeak"));
        // The limit is inclusive: a peak of exactly 90 is shown in orange.
        const bool high = window.peakPercent >= 90;
        peak->setProperty("high", high);
        QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The system's fixed-width font brings its own size, so the label's size is copied over
        // before the font is replaced.
        digits.setPointSizeF(peak->font().pointSizeF());
        peak->setFont(digits);
        PaneText::setColor(peak, high ? Palette::Color::orange : Palette::Color::secondary);
        line->addWidget(peak);
        rows()->addWidget(row);
    }
}

} // namespace AppUI
