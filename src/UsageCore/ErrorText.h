#pragma once

#include <QString>

#include <exception>

namespace UsageCore {

// The text of a caught error, for the user: an Error's description, another
// exception's what(), or "unknown error".
QString errorText(std::exception_ptr error);

} // namespace UsageCore
