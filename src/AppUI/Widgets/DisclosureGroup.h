#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace AppUI {

// A disclosure group: a checkable arrow button with a title above content
// that shows only while the button is checked. Closed at first.
class DisclosureGroup : public QWidget {
    Q_OBJECT
public:
    explicit DisclosureGroup(const QString &title, QWidget *parent = nullptr);

    QToolButton *button() const { return m_button; }
    QWidget *content() const { return m_content; }
    QVBoxLayout *contentLayout() const { return m_contentLayout; }

    bool isOpen() const;
    void setOpen(bool open);
    void setTitle(const QString &title);

private:
    QToolButton *m_button;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
};

} // namespace AppUI
