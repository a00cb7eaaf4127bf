#pragma once

#include <QCoreApplication>

namespace UsageEngine {
// Fixed texts of this module are looked up in the context "UsageEngine".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(UsageEngine)
};
} // namespace UsageEngine
