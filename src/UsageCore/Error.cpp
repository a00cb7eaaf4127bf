/*
 * Converts an error's description to UTF-8, stored in the object so the returned pointer outlives
 * the call.
 */
#include "UsageCore/Error.h"

namespace UsageCore {

const char *Error::what() const noexcept
{
    try {
        m_what = description().toUtf8();
    } catch (...) {
        return "error";
    }
    return m_what.constData();
}

} // namespace UsageCore
