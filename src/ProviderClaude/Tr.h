#pragma once

#include <QCoreApplication>

namespace ProviderClaude {
// Fixed texts of this module are looked up in the context "ProviderClaude".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(ProviderClaude)
};
} // namespace ProviderClaude
