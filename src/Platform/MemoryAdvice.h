#pragma once

#include <cstddef>

namespace Platform {

// Asks the kernel to back a large, long-lived block of memory with huge
// pages, so that filling it takes a few hundred page faults instead of tens
// of thousands. Only the whole huge pages inside the block are advised; the
// block stays owned and freed by whoever allocated it. Does nothing where
// the system does not support it.
void adviseHugePages(void *data, std::size_t bytes);

} // namespace Platform
