/*
 * Supplies the translated text for a Codex answer whose body is not a JSON object.
 */
#include "ProviderCodex/CodexParseError.h"

#include "ProviderCodex/Tr.h"

namespace ProviderCodex {

QString CodexParseError::description() const
{
    return Tr::tr("Codex usage response was not a JSON object.");
}

} // namespace ProviderCodex
