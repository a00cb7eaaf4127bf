#pragma once

#include "AppUI/Widgets/PaintCache.h"
#include "UsageCore/Pace.h"
#include "UsageCore/UsageLevel.h"

#include <QWidget>

#include <optional>
#include <utility>

namespace AppUI {

// The thin bar under a reading: the used share in the level's colour (the
// accent colour without a level) over a dimmed track, and a 2-point tick
// where an even use of the window would be by now, coloured by the pace.
// The bar is `barHeight` high; the widget is 4 points taller so the tick
// stands out 2 points above and below it.
class GaugeBar : public QWidget {
    Q_OBJECT
public:
    explicit GaugeBar(int barHeight, QWidget *parent = nullptr);

    void set(double fraction, std::optional<UsageCore::UsageLevel> level, std::optional<double> marker,
             std::optional<UsageCore::Pace::Status> pace);

    double fraction() const { return m_fraction; }
    std::optional<UsageCore::UsageLevel> level() const { return m_level; }
    std::optional<double> marker() const { return m_marker; }
    std::optional<UsageCore::Pace::Status> pace() const { return m_pace; }
    int barHeight() const { return m_barHeight; }

    // Width of the fill in a bar `width` wide: 0 for none, else at least 6.
    static double fillWidth(double fraction, double width);
    // Left edge of the marker in a bar `width` wide (centre − 1).
    static double markerOffset(double marker, double width);
    // The marker's left and right edges in device pixels, in a bar `width`
    // points wide at `ratio` device pixels per point: all a marker's
    // drawing depends on.
    static std::pair<int, int> markerEdges(double marker, double width, qreal ratio);
    // "Where an even pace would be by now"
    static QString markerHelp();
    // Counts the changes to what the bar draws (a marker moving within the
    // same device pixels is none).
    quint64 looks() const { return m_looks; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int m_barHeight;
    double m_fraction = 0;
    std::optional<UsageCore::UsageLevel> m_level;
    std::optional<double> m_marker;
    std::optional<UsageCore::Pace::Status> m_pace;
    quint64 m_looks = 0;
    PaintCache m_paintCache;
};

} // namespace AppUI
