#pragma once

#include <QString>

#include <cstddef>

namespace AppUI {

// The name of one of the symbol images shipped in the resources
// (":/AppUI/symbols/<name>.svg"). Every symbol the windows ask for is
// written as a _symbol literal of its name, so the complete list can be read
// off the sources and checked against the resources.
struct SymbolName {
    const char *text;

    operator QString() const { return QString::fromLatin1(text); }
};

namespace SymbolLiterals {

consteval SymbolName operator""_symbol(const char *text, std::size_t)
{
    return SymbolName{text};
}

} // namespace SymbolLiterals

} // namespace AppUI
