// Preloaded into a Tallybird built with -finstrument-functions: appends to
// the file named by TALLYBIRD_ORDER_OUT, once per function, the address of
// each function of the program entered, relative to the program's load
// address, in the order they are first entered. Lines are written as they
// come, so the program may be killed at any time.
#define _GNU_SOURCE
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define NO_TRACE __attribute__((no_instrument_function))
#define SLOT_BITS 20

static uintptr_t seen[1u << SLOT_BITS];
static int out = -1;
static uintptr_t programBase;

NO_TRACE static int firstObject(struct dl_phdr_info *info, size_t size, void *data)
{
    (void)size;
    *(uintptr_t *)data = info->dlpi_addr;
    return 1; // the first one is the program itself
}

NO_TRACE __attribute__((constructor)) static void start(void)
{
    const char *path = getenv("TALLYBIRD_ORDER_OUT");
    if (!path)
        return;
    dl_iterate_phdr(firstObject, &programBase);
    out = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

NO_TRACE void __cyg_profile_func_enter(void *function, void *callSite)
{
    (void)callSite;
    if (out < 0)
        return;
    const uintptr_t address = (uintptr_t)function;
    uint32_t slot = (uint32_t)((address * 0x9E3779B97F4A7C15ull) >> (64 - SLOT_BITS));
    for (;;) {
        uintptr_t held = __atomic_load_n(&seen[slot], __ATOMIC_RELAXED);
        if (held == address)
            return;
        if (held == 0) {
            uintptr_t expected = 0;
            if (__atomic_compare_exchange_n(&seen[slot], &expected, address, 0, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                break;
            if (expected == address)
                return;
        }
        slot = (slot + 1) & ((1u << SLOT_BITS) - 1);
    }
    char line[32];
    const int n = snprintf(line, sizeof line, "%lx\n", (unsigned long)(address - programBase));
    if (write(out, line, (size_t)n) < 0) {
        // Nothing to do: the list is only shorter.
    }
}

NO_TRACE void __cyg_profile_func_exit(void *function, void *callSite)
{
    (void)function;
    (void)callSite;
}
