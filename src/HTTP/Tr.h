#pragma once

#include <QCoreApplication>

namespace HTTP {
// Fixed texts of this module are looked up in the context "HTTP".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(HTTP)
};
} // namespace HTTP
