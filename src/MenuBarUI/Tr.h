#pragma once

#include <QCoreApplication>

namespace MenuBarUI {
// Fixed texts of this module are looked up in the context "MenuBarUI".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(MenuBarUI)
};
} // namespace MenuBarUI
