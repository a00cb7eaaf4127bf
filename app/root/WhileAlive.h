#pragma once

#include <QPointer>

#include <functional>
#include <utility>

namespace App {

// A callback for a longer-lived part that calls `call` on `object` (a member
// function, or a callable taking the object first) while the object lives,
// and does nothing once it is gone. Whatever `call` returns is dropped.
template <typename T, typename Call>
auto whileAlive(T *object, Call call)
{
    return [self = QPointer<T>(object), call = std::move(call)](auto &&...arguments) {
        if (self)
            std::invoke(call, *self, std::forward<decltype(arguments)>(arguments)...);
    };
}

} // namespace App
