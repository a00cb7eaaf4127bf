#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs a coroutine to its end from a test function, spinning the event loop
// (at most `timeoutMs`), and rethrows what it threw. QCoro::waitFor hangs
// when the task throws; this does not.
namespace EngineTest {

namespace detail {
template<typename T>
struct Slot {
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
};
template<>
struct Slot<void> {
    bool done = false;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Slot<T>> slot)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            slot->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        slot->error = std::current_exception();
    }
    slot->done = true;
}
} // namespace detail

template<typename T>
T wait(QCoro::Task<T> task, int timeoutMs = 20000)
{
    auto slot = std::make_shared<detail::Slot<T>>();
    detail::drive(std::move(task), slot);
    QDeadlineTimer deadline(timeoutMs);
    while (!slot->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (!slot->done)
        qFatal("EngineTest::wait: the task did not finish within %d ms", timeoutMs);
    if (slot->error)
        std::rethrow_exception(slot->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*slot->value);
}

} // namespace EngineTest
