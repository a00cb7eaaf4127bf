#pragma once

#include <QCoreApplication>

namespace Shortcuts {
// Fixed texts of this module are looked up in the context "Shortcuts".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(Shortcuts)
};
} // namespace Shortcuts
