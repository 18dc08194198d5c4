#pragma once
// Names of things that happen in other threads, in the order they happen.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace talvex::test {

inline constexpr auto kPatience = std::chrono::seconds(10);

class OrderLog {
public:
    void Add(char name)
    {
        std::lock_guard lock(mutex_);
        names_.push_back(name);
        changed_.notify_all();
    }
    std::function<void()> Adder(char name)
    {
        return [this, name] { Add(name); };
    }
    // The names once n have come (whatever has come when patience runs out).
    std::string WaitFor(size_t n)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return names_.size() >= n; });
        return names_;
    }
    std::string Names()
    {
        std::lock_guard lock(mutex_);
        return names_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string names_;
};

} // namespace talvex::test
