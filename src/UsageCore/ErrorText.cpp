/*
 * Rethrows a stored exception to learn its type, trying Error before std::exception because it
 * derives from that.
 */
#include "UsageCore/ErrorText.h"

#include "UsageCore/Error.h"
#include "UsageCore/Tr.h"

namespace UsageCore {

// The pointer must not be null: rethrowing a null one is undefined.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return Tr::tr("unknown error");
    }
}

} // namespace UsageCore
