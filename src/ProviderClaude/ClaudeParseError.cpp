/*
 * Gives the error's one translatable message, the same whatever the kind.
 */
#include "ProviderClaude/ClaudeParseError.h"

#include "ProviderClaude/Tr.h"

namespace ProviderClaude {

QString ClaudeParseError::description() const
{
    return Tr::tr("Claude usage response was not a JSON object.");
}

} // namespace ProviderClaude
