#pragma once
// The one place that picks the coroutine header: the standard one, or the experimental one of
// older libc++ builds (the browser toolchain), aliased into the same names.
#if __has_include(<coroutine>)
#include <coroutine>
namespace rp::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace rp::co
#else
#include <experimental/coroutine>
namespace rp::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace rp::co
#endif
