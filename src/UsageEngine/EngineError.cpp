/*
 * Turns an engine failure into translated text for the user; only the missing-source message names
 * the provider, since unauthorized() stores a fixed one.
 */
#include "UsageEngine/EngineError.h"

#include "UsageEngine/Tr.h"

#include <QCoreApplication>

namespace UsageEngine {

QString EngineError::description() const
{
    switch (m_kind) {
    case Kind::noSource:
        return Tr::tr("No %1 usage source is turned on.")
            .arg(m_provider.displayName());
    case Kind::unauthorized:
        return Tr::tr("The provider rejected this sign-in. Please sign in again.");
    }
    // Both kinds return above, so this serves only a value outside the enum.
    return {};
}

} // namespace UsageEngine
