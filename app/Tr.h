#pragma once

#include <QCoreApplication>

namespace App {
// Fixed texts of the application shell are looked up in the context "App".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(App)
};
} // namespace App
