#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

// Runs a coroutine to its end in a nested event loop and hands back its
// result or rethrows its exception (QCoro::waitFor drops exceptions and
// would then wait forever). A test that waits longer than `limitMs` stops
// the process with a message.
namespace AsyncWait {

namespace detail {

template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> *out, std::exception_ptr *error, bool *done,
                      QEventLoop *loop)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline void spin(QEventLoop &loop, const bool &done, int limitMs)
{
    if (done)
        return;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    loop.exec();
    if (!done) {
        std::fprintf(stderr, "AsyncWait: a coroutine did not finish within %d ms\n", limitMs);
        std::abort();
    }
}

} // namespace detail

template<typename T>
T result(QCoro::Task<T> task, int limitMs = 30000)
{
    QEventLoop loop;
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture(std::move(task), &out, &error, &done, &loop);
    detail::spin(loop, done, limitMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

inline void run(QCoro::Task<> task, int limitMs = 30000)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::captureVoid(std::move(task), &error, &done, &loop);
    detail::spin(loop, done, limitMs);
    if (error)
        std::rethrow_exception(error);
}

// The exception of type E that the task ends with; stops the process when
// it ends in any other way.
template<typename E, typename T>
E error(QCoro::Task<T> task, int limitMs = 30000)
{
    try {
        if constexpr (std::is_void_v<T>)
            run(std::move(task), limitMs);
        else
            result(std::move(task), limitMs);
    } catch (const E &e) {
        return e;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "AsyncWait: unexpected exception: %s\n", e.what());
        std::abort();
    }
    std::fprintf(stderr, "AsyncWait: the task did not fail\n");
    std::abort();
}

} // namespace AsyncWait
