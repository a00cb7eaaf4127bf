#pragma once

#include <QCoreApplication>

namespace Auth {
// Fixed texts of this module are looked up in the context "Auth".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(Auth)
};
} // namespace Auth
