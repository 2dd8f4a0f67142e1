#pragma once

// A non-owning callable of two words: the address of the caller's callable and
// a plain trampoline that invokes it. Nothing is allocated or copied, so the
// engine can hand lambdas to real-time code; the callable must outlive every
// call (a lambda on the caller's stack for the duration of the call it is
// passed to).

#include <memory>
#include <type_traits>
#include <utility>

namespace engine
{
template <typename Signature>
class Callback;

template <typename R, typename... Args>
class Callback<R (Args...)>
{
public:
    template <typename F>
        requires (! std::is_same_v<std::remove_cvref_t<F>, Callback> && std::is_invocable_r_v<R, F&, Args...>)
    Callback (F&& f) noexcept // NOLINT: implicit on purpose, like a function reference
        : object (const_cast<void*> (static_cast<const void*> (std::addressof (f)))),
          trampoline ([] (void* o, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*> (o)) (std::forward<Args> (args)...);
          })
    {
    }

    R operator() (Args... args) const { return trampoline (object, std::forward<Args> (args)...); }

private:
    void* object;
    R (*trampoline) (void*, Args...);
};
} // namespace engine
