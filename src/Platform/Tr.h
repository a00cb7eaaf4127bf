#pragma once

#include <QCoreApplication>

namespace Platform {
// Fixed texts of this module are looked up in the context "Platform".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(Platform)
};
} // namespace Platform
