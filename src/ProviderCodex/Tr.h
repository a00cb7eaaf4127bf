#pragma once

#include <QCoreApplication>

namespace ProviderCodex {
// Fixed texts of this module are looked up in the context "ProviderCodex".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(ProviderCodex)
};
} // namespace ProviderCodex
