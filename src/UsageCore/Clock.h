#pragma once

#include "UsageCore/Timestamp.h"

namespace UsageCore {

// The wall clock, injected wherever the current time matters.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Timestamp now() const = 0;
};

// The real wall clock (std::chrono::system_clock).
class SystemClock final : public Clock {
public:
    Timestamp now() const override;
};

// A clock that only moves when told to; for tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Timestamp start = 0) : m_now(start) {}
    Timestamp now() const override { return m_now; }
    void set(Timestamp t) { m_now = t; }
    void advance(Duration d) { m_now += d; }

private:
    Timestamp m_now;
};

} // namespace UsageCore
