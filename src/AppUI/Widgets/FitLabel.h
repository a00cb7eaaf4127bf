#pragma once

#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QWidget>

#include <optional>
#include <utility>

namespace AppUI {

// One line of plain text that never wraps: when it does not fit it is first
// drawn smaller, down to `minimumScale` of its font, then elided.
class FitLabel : public QWidget {
    Q_OBJECT
public:
    explicit FitLabel(Qt::TextElideMode elide = Qt::ElideRight, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Shows `first`, `separator` and `second` as one text; when it does not
    // fit, the two parts are elided each on its own (the first at its end,
    // to half the room or to what the whole second part leaves, whichever
    // is more; the second in its middle), so the separator always shows and
    // they never run together.
    void setTextPair(const QString &first, const QString &separator, const QString &second);
    void setMinimumScale(qreal scale);
    void setColor(const QColor &color);
    // A text colour by meaning, resolved against the current palette each
    // time the label is drawn.
    void setColor(Palette::Color color);
    // The colour the text is drawn in.
    QColor color() const;
    void setAlignment(Qt::Alignment alignment);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont drawnFont() const;
    // The font and text drawn last, kept while the text, width, font and
    // scaling stay the same.
    struct Fit {
        QString text;
        int width = -1;
        QFont font;
        qreal minimumScale = 1.0;
        Qt::TextElideMode elide = Qt::ElideRight;
        // The first part's length for a pair, else -1.
        qsizetype split = -1;
        QFont drawn;
        QString shown;
    };
    const Fit &fit() const;
    mutable std::optional<Fit> m_fit;

    QString m_text;
    // The parts of a text set with setTextPair().
    std::optional<std::pair<QString, QString>> m_pair;
    QString m_separator;
    Qt::TextElideMode m_elide;
    qreal m_minimumScale = 1.0;
    QColor m_color;
    std::optional<Palette::Color> m_meaning;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    PaintCache m_paintCache;
};

} // namespace AppUI
