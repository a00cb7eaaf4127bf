#pragma once

#include "AppUI/Panes/PaneSection.h"
#include "UsageCore/Timestamp.h"
#include "UsageEngine/UsageSample.h"
#include "UsageEngine/UsageWindowSummary.h"

#include <QList>

namespace AppUI {

// "Windows": the latest limit windows found in the History pane's samples,
// newest first, each with its peak. Hidden while there is none.
class HistoryWindowsSection : public PaneSection {
    Q_OBJECT
public:
    explicit HistoryWindowsSection(QWidget *parent = nullptr);

    // Finds the windows of `samples` and lists at most the last 12.
    void display(const QList<UsageEngine::UsageSample> &samples, UsageCore::Timestamp now);
    int rowCount() const { return m_rowCount; }

    // "From %1" without a reset time, "Current, resets %1" while the reset
    // lies ahead, else "Reset %1".
    static QString windowLabel(const UsageEngine::UsageWindowSummary &window, UsageCore::Timestamp now);
    // "peak 92%".
    static QString peakText(double peakPercent);
    static constexpr int maximumRows = 12;

private:
    int m_rowCount = 0;
};

} // namespace AppUI
