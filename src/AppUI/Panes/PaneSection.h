#pragma once

#include "AppUI/Widgets/PopoverPalette.h"

#include <QFrame>
#include <QPalette>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace AppUI {

// One section of a settings pane's grouped form: an optional header above a
// framed box of rows and an optional caption-sized footer below it.
class PaneSection : public QWidget {
    Q_OBJECT
public:
    explicit PaneSection(const QString &header = {}, QWidget *parent = nullptr);

    // The box that holds the rows; add rows with rows()->addWidget().
    QVBoxLayout *rows() const { return m_rows; }
    QFrame *box() const { return m_box; }
    QLabel *headerLabel() const { return m_header; }
    QLabel *footerLabel() const { return m_footer; }

    void setHeader(const QString &text);
    // An empty text hides the footer.
    void setFooter(const QString &text);

private:
    QLabel *m_header;
    QFrame *m_box;
    QVBoxLayout *m_rows;
    QLabel *m_footer;
};

// Fills a settings pane with a frameless scroll area and returns the column
// its sections go in; the sections' parent is the column's widget.
QVBoxLayout *paneForm(QWidget *pane);

namespace PaneText {

// A plain-text label (outside texts never become markup).
QLabel *label(const QString &text, QWidget *parent = nullptr);
// Caption-sized text in a palette colour (secondary by default), wrapped.
QLabel *caption(const QString &text, Palette::Color color = Palette::Color::secondary, QWidget *parent = nullptr);
// Gives a label the caption size and a palette colour.
void styleCaption(QLabel *label, Palette::Color color);
// Gives a widget's text role (WindowText by default, ButtonText, Text) the
// readable colour of that meaning on the palette it inherits, again whenever
// that palette changes.
void setColor(QWidget *widget, Palette::Color color, QPalette::ColorRole role = QPalette::WindowText);
// A fixed colour for `role` (any role), resolved elsewhere.
void setColor(QWidget *widget, const QColor &color, QPalette::ColorRole role = QPalette::WindowText);
// A push button showing `title` as it is, named `name`, never the default
// button of its window.
QPushButton *button(const QString &title, const QString &name, QWidget *parent = nullptr);
// Adds a row to `rows`: `title` at the left as the control's buddy, the
// control at the right. `labelName` names the label when given.
QHBoxLayout *labelledRow(QVBoxLayout *rows, QWidget *parent, const QString &title, QWidget *control,
                         const QString &labelName = {});
// A one-line label for an outside text (an account's name, a path) that is
// elided rather than widening the pane.
QLabel *elidedLabel(const QString &text, QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);
// Lets a picker of outside texts become narrower than its longest entry.
void letShrink(QComboBox *picker);
// Doubles "&" so a button, check box or group box shows the text as it is.
QString escapeMnemonic(const QString &text);

} // namespace PaneText

} // namespace AppUI
