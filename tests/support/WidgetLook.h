#pragma once
// For tests that look at widgets as a person would: pictures kept for a
// person to look at after the test, and widgets that reach past the edge of
// the window. Header only: the test support library links no widgets.

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>

namespace WidgetLook {

// Saves a picture of `widget` as <name>.png in the test output folder;
// returns its path, empty when it could not be saved.
inline QString saveGrab(QWidget *widget, const QString &name)
{
    const QString path = TestEnvironment::outputFolder() + u'/' + name + QStringLiteral(".png");
    return widget->grab().save(path) ? path : QString();
}

// A few turns of the event loop, for layouts and deferred work to settle.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

// The widgets shown in `root` whose right edge lies past the right edge of
// `root` or, inside a scroll area, of its viewport, as "name(Class)". What
// lies inside a widget for which `scrollsItself` holds is left out.
inline QStringList overflowing(QWidget *root, const std::function<bool(const QWidget *)> &scrollsItself = {})
{
    QStringList found;
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (!child->isVisibleTo(root) || child->isWindow() || qobject_cast<QScrollBar *>(child))
            continue;
        QWidget *limit = root;
        bool exempt = false;
        for (QWidget *p = child->parentWidget(); p && p != root; p = p->parentWidget()) {
            exempt |= scrollsItself && scrollsItself(p);
            if (limit == root && p->objectName() == QStringLiteral("qt_scrollarea_viewport"))
                limit = p;
        }
        if (exempt)
            continue;
        const int right = child->mapTo(limit, QPoint(child->width(), 0)).x();
        if (right > limit->width() + 1)
            found.append(child->objectName() + u'(' + QString::fromLatin1(child->metaObject()->className()) + u')');
    }
    return found;
}

} // namespace WidgetLook
