#pragma once

#include <QCoreApplication>

namespace UsageCore {
// Fixed texts of this module are looked up in the context "UsageCore".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(UsageCore)
};
} // namespace UsageCore
