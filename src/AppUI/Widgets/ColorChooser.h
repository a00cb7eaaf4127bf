#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QColorDialog;
class QWidget;

namespace AppUI {

// The colour chooser of a colour well, opened without a nested event loop:
// open() returns at once and `colorPicked` reports each chosen colour.
// Injected, so tests can pick.
class ColorChooser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ColorChooser() override;

    virtual void open(const QColor &initial) = 0;

Q_SIGNALS:
    void colorPicked(const QColor &color);
};

// The real one: a QColorDialog without an alpha channel, opened with open().
class DialogColorChooser final : public ColorChooser {
    Q_OBJECT
public:
    explicit DialogColorChooser(QWidget *parent);
    ~DialogColorChooser() override;
    void open(const QColor &initial) override;

private:
    QPointer<QWidget> m_parent;
    QPointer<QColorDialog> m_dialog;
};

// For tests: remembers the colour it was opened with; pick() answers.
class FakeColorChooser final : public ColorChooser {
    Q_OBJECT
public:
    using ColorChooser::ColorChooser;
    void open(const QColor &initial) override
    {
        openedWith = initial;
        ++openCount;
    }
    void pick(const QColor &color) { Q_EMIT colorPicked(color); }

    QColor openedWith;
    int openCount = 0;
};

} // namespace AppUI
