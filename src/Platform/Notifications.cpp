/*
 * Gives the abstract notification interface its one out-of-line destructor.
 */
#include "Platform/Notifications.h"

namespace Platform {

Notifications::~Notifications() = default;

} // namespace Platform
