#pragma once

#include "AppUI/Popover/Dashboard.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace AppUI {

class SymbolLabel;

// An account's notice above its readings: the kind's symbol, the message
// wrapped over as many lines as it needs, and "Sign In Again…" when the
// notice asks for a new sign-in; on a rounded tint of the kind's colour.
class BannerView : public QWidget {
    Q_OBJECT
public:
    BannerView(const Dashboard::Banner &banner, std::function<void()> signInAgain, QWidget *parent = nullptr);

    const Dashboard::Banner &banner() const { return m_banner; }
    void setBanner(const Dashboard::Banner &banner);
    void setSignInAgain(std::function<void()> action) { m_signInAgain = std::move(action); }

    // "exclamationmark.triangle.fill", "clock.arrow.circlepath", "pause.circle".
    static QString symbol(Dashboard::Banner::Kind kind);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    Dashboard::Banner m_banner;
    std::function<void()> m_signInAgain;
    SymbolLabel *m_symbol;
    QLabel *m_message;
    QPushButton *m_button;
};

} // namespace AppUI
