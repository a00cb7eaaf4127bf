#pragma once

#include <QLineEdit>

namespace AppUI {

// A read-only line for an outside text that may be longer than the room it
// has: while it has no focus it shows the text elided with "…" at its end;
// focused, it holds the whole text to scroll through, select and copy.
class ElidedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidedLineEdit(QWidget *parent = nullptr);

    // The whole text.
    QString fullText() const { return m_full; }
    void setFullText(const QString &text);

    // The text as shown now.
    QString shownText() const { return text(); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showText();
    int textRoom() const;

    QString m_full;
};

} // namespace AppUI
