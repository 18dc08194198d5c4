#pragma once
// A replaceable process-wide function (translator, composer...) that any thread may call while
// another thread replaces it: a caller keeps the function it fetched alive until it returns.
#include <memory>
#include <mutex>
#include <utility>

namespace talvex {

template <class Function> class Hook {
public:
    // The installed function, or null when none is.
    std::shared_ptr<const Function> Get() const
    {
        std::lock_guard lock(mutex_);
        return function_;
    }

    // Installs a function (an empty one uninstalls) and returns the one installed before.
    Function Set(Function function)
    {
        auto next = function ? std::make_shared<const Function>(std::move(function)) : nullptr;
        std::lock_guard lock(mutex_);
        std::swap(function_, next);
        return next ? *next : Function{};
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Function> function_;
};

} // namespace talvex
