#pragma once

#include <QCoreApplication>

namespace Persistence {
// Fixed texts of this module are looked up in the context "Persistence".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(Persistence)
};
} // namespace Persistence
