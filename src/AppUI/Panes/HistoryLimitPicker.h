#pragma once

#include <QComboBox>
#include <QString>

class QFontMetrics;

namespace AppUI {

// The History pane's "Limit" picker. Its entries read as the series names
// do (the account, then the limit); the closed box shows the limit first,
// then the account, so that when room is short the account's name is
// elided before anything of the limit's: "5-hour · Research…".
class HistoryLimitPicker : public QComboBox {
    Q_OBJECT
public:
    explicit HistoryLimitPicker(QWidget *parent = nullptr);

    // Adds an entry: `entry` is its text in the list.
    void addSeries(const QString &entry, const QString &limit, const QString &account);

    // The text the closed box shows now.
    QString visibleText() const;

    // "limit · account" fitted into `width`: whole when it fits, else with
    // the account elided, else the limit alone, elided.
    static QString fitted(const QString &limit, const QString &account, const QFontMetrics &metrics, int width);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int textWidth() const;
};

} // namespace AppUI
