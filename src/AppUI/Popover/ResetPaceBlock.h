#pragma once

#include "AppUI/Widgets/PopoverPalette.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace AppUI {

// The reset line at the leading edge and the pace line at the trailing edge
// when both fit side by side (at least 8 points apart), else one above the
// other, 1 point apart. Neither is ever cut.
class ResetPaceBlock : public QWidget {
    Q_OBJECT
public:
    explicit ResetPaceBlock(QWidget *parent = nullptr);

    void setTexts(const std::optional<QString> &reset, const std::optional<QString> &pace, Palette::Color paceColor);
    bool isSideBySide() const { return sideBySide(width()); }
    QLabel *resetLabel() const { return m_reset; }
    QLabel *paceLabel() const { return m_pace; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool sideBySide(int width) const;
    void place();

    QLabel *m_reset;
    QLabel *m_pace;
    // What setTexts() was last given; the same again changes nothing.
    struct Texts {
        std::optional<QString> reset;
        std::optional<QString> pace;
        Palette::Color paceColor;

        friend bool operator==(const Texts &, const Texts &) = default;
    };
    std::optional<Texts> m_texts;
};

} // namespace AppUI
