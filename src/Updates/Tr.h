#pragma once

#include <QCoreApplication>

namespace Updates {
// Fixed texts of this module are looked up in the context "Updates".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(Updates)
};
} // namespace Updates
