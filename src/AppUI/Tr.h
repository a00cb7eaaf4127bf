#pragma once

#include <QCoreApplication>

namespace AppUI {
// Fixed texts of this module are looked up in the context "AppUI".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};
} // namespace AppUI
