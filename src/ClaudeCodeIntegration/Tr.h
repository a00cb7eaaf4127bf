#pragma once

#include <QCoreApplication>

namespace ClaudeCodeIntegration {
// Fixed texts of this module are looked up in the context "ClaudeCodeIntegration".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(ClaudeCodeIntegration)
};
} // namespace ClaudeCodeIntegration
