#pragma once

// The bytes a program holds on the heap, as exactly as the allocator can
// tell, and the number of QObjects alive.
//
// glibc keeps freed blocks on a cache per thread (up to seven of each small
// size) for quick reuse, and counts them as in use. A long run fills those
// caches slowly, as it frees blocks of more sizes on more threads: hundreds
// of kilobytes that nothing holds, read as growth of some hundred bytes a
// pass. restartExact() starts the program again with those caches off, so
// that the count is what the program holds. Under AddressSanitizer its
// allocator's own count of live bytes is read instead.

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TALLYBIRD_HELD_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLYBIRD_HELD_HEAP_ASAN 1
#endif
#endif

#ifdef TALLYBIRD_HELD_HEAP_ASAN
// The sanitizer's count of bytes allocated and not yet freed (what it keeps
// aside after a free is not counted).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

class QObject;

// QtCore's table of hooks for tools (index 3: called for every QObject made,
// 4: for every QObject destroyed).
extern quintptr qtHookData[];

namespace HeldHeap {

inline constexpr char noThreadCache[] = "glibc.malloc.tcache_count=0";
inline constexpr char restartedMark[] = "TALLYBIRD_HELD_HEAP_EXACT";

// Call first thing in main(): runs the program again (the same process and
// arguments) with glibc's per-thread caches off, unless they are off
// already or the sanitizer's allocator counts. Returns when nothing is to be
// done, or when starting again failed (the figures then include the caches).
inline void restartExact(char **argv)
{
#ifndef TALLYBIRD_HELD_HEAP_ASAN
    if (std::getenv(restartedMark))
        return;
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    std::string value = tunables ? tunables : "";
    if (value.find(noThreadCache) != std::string::npos)
        return;
    value += value.empty() ? noThreadCache : std::string(":") + noThreadCache;
    ::setenv("GLIBC_TUNABLES", value.c_str(), 1);
    ::setenv(restartedMark, "1", 1);
    ::execv("/proc/self/exe", argv);
#else
    Q_UNUSED(argv);
#endif
}

// Whether bytes() counts only what the program holds.
inline bool isExact()
{
#ifdef TALLYBIRD_HELD_HEAP_ASAN
    return true;
#else
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, noThreadCache);
#endif
}

// Bytes in blocks the program has allocated and not freed (glibc: with their
// headers, the large mapped ones included).
inline qint64 bytes()
{
#ifdef TALLYBIRD_HELD_HEAP_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    ::malloc_trim(0);
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// Counts the QObjects made and destroyed from the first call of start() on.
class ObjectCensus {
public:
    // False when this QtCore's hook table is not the one known here.
    static bool start()
    {
        constexpr int dataSize = 1, qtVersion = 2, addObject = 3, removeObject = 4;
        if (s_started)
            return true;
        if (qtHookData[dataSize] <= quintptr(removeObject) || (qtHookData[qtVersion] >> 16) != 6)
            return false;
        s_previousAdd = reinterpret_cast<Hook>(qtHookData[addObject]);
        s_previousRemove = reinterpret_cast<Hook>(qtHookData[removeObject]);
        qtHookData[addObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[removeObject] = reinterpret_cast<quintptr>(&removed);
        s_started = true;
        return true;
    }
    // Objects made since start() less those destroyed.
    static qint64 alive() { return s_alive.load(); }

private:
    using Hook = void (*)(QObject *);
    static void added(QObject *object)
    {
        ++s_alive;
        if (s_previousAdd)
            s_previousAdd(object);
    }
    static void removed(QObject *object)
    {
        --s_alive;
        if (s_previousRemove)
            s_previousRemove(object);
    }
    static inline std::atomic<qint64> s_alive{0};
    static inline Hook s_previousAdd = nullptr;
    static inline Hook s_previousRemove = nullptr;
    static inline bool s_started = false;
};

} // namespace HeldHeap
