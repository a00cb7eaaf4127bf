#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace AppUI {

// The rows of a keyed list inside a box layout. sync() keeps one widget per
// key: a row whose key stays is updated in place (so its typed text, focus
// and disclosure state survive), new keys get new rows, rows of keys that
// went are deleted, and the rows are put into the keys' order. The rows
// stand in the layout from `offset` on; other widgets may come before or
// after them.
template <typename Key, typename Widget>
class KeyedRows {
public:
    using Make = std::function<Widget *(const Key &)>;
    using Update = std::function<void(Widget *, const Key &)>;

    explicit KeyedRows(QBoxLayout *layout, int offset = 0)
        : m_layout(layout)
        , m_offset(offset)
    {
    }

    void setOffset(int offset) { m_offset = offset; }

    // Makes the rows match `keys` (repeated keys count once, first place).
    void sync(const QList<Key> &keys, const Make &make, const Update &update = {})
    {
        QList<Key> order;
        QHash<Key, bool> wanted;
        for (const Key &key : keys) {
            if (wanted.contains(key))
                continue;
            wanted.insert(key, true);
            order.append(key);
        }
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (!wanted.contains(it.key()) || it.value().guard.isNull()) {
                if (Widget *widget = it.value().get()) {
                    m_layout->removeWidget(widget);
                    widget->hide();
                    widget->deleteLater();
                }
                it = m_rows.erase(it);
            } else {
                ++it;
            }
        }
        for (const Key &key : order) {
            auto found = m_rows.find(key);
            if (found == m_rows.end()) {
                Widget *widget = make(key);
                m_rows.insert(key, Entry{widget, QPointer<QObject>(widget)});
            } else if (update) {
                update(found.value().get(), key);
            }
        }
        for (const Key &key : order)
            m_layout->removeWidget(m_rows.value(key).get());
        int index = m_offset;
        for (const Key &key : order) {
            Widget *widget = m_rows.value(key).get();
            m_layout->insertWidget(index++, widget);
            widget->show();
        }
        m_order = order;
    }

    // Needs only a declaration of Widget, so hosts may call it from headers.
    Widget *row(const Key &key) const { return m_rows.value(key).get(); }
    // The keys in their shown order, as a copy: a loop over them may commit
    // an edit whose re-render syncs the rows again.
    QList<Key> keys() const { return m_order; }
    int count() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.isEmpty(); }

    void clear() { sync({}, [](const Key &) -> Widget * { return nullptr; }); }

private:
    // The row and a guard that tells when it was deleted elsewhere.
    struct Entry {
        Widget *widget = nullptr;
        QPointer<QObject> guard;
        Widget *get() const { return guard.isNull() ? nullptr : widget; }
    };

    QBoxLayout *m_layout;
    int m_offset;
    QHash<Key, Entry> m_rows;
    QList<Key> m_order;
};

} // namespace AppUI
