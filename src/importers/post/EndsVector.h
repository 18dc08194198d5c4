/*
 * Holds its items in the slots from first up to last of one raw allocation, with spare room
 * possible on either side. A push writes into the spare slot next to its end and calls Grow when
 * that side has none, which moves the items to a larger block and invalidates pointers to them.
 * Copying allocates an exact fit, while moves and assignments exchange storage through Swap.
 */
#pragma once
// A contiguous array that grows at both ends in amortised constant time, for the elements of a
// chain (chains grow at their beginning as often as at their end). Moving it copies nothing;
// growing copies only the items held, never initialises spare room.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

namespace talvex {

template <class T> class EndsVector {
    // Items are abandoned without destructor calls in clear, Grow and Release, which only trivial
    // types allow.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    EndsVector() = default;
    EndsVector(std::initializer_list<T> items) { Assign(items.begin(), items.size()); }
    EndsVector(const EndsVector& o) { Assign(o.begin(), o.size()); }
    EndsVector(EndsVector&& o) noexcept { Swap(o); }
    EndsVector& operator=(const EndsVector& o)
    {
        if (this != &o) {
            // The copy is made first, so a failed allocation leaves this array as it was.
            EndsVector copy(o);
            Swap(copy);
        }
        return *this;
    }
    EndsVector& operator=(EndsVector&& o) noexcept
    {
        // Going through a temporary leaves the source empty and lets an array moved onto itself
        // keep its items.
        EndsVector gone(std::move(o));
        Swap(gone);
        return *this;
    }
    ~EndsVector() { Release(); }

    std::size_t size() const { return last - first; }
    bool empty() const { return last == first; }
    T* begin() { return store + first; }
    T* end() { return store + last; }
    const T* begin() const { return store + first; }
    const T* end() const { return store + last; }
    T& operator[](std::size_t i) { return store[first + i]; }
    const T& operator[](std::size_t i) const { return store[first + i]; }
    T& front() { return store[first]; }
    T& back() { return store[last - 1]; }
    const T& front() const { return store[first]; }
    const T& back() const { return store[last - 1]; }

    void push_back(const T& item)
    {
        if (last == capacity)
            Grow(false);
        std::construct_at(store + last, item);
        ++last;
    }
    void push_front(const T& item)
    {
        if (first == 0)
            Grow(true);
        --first;
        std::construct_at(store + first, item);
    }
    // Keeps the storage and restarts in the middle, so that both ends have room again.
    void clear() { first = last = capacity / 2; }

private:
    // Expects an object without storage, as in the constructors: an earlier block would be lost.
    void Assign(const T* items, std::size_t n)
    {
        if (n == 0)
            return;
        store = std::allocator<T>().allocate(n);
        capacity = n;
        std::uninitialized_copy_n(items, n, store);
        first = 0;
        last = n;
    }
    // Room for as many again, three quarters of it at the end that ran out.
    void Grow(bool atFront)
    {
        const std::size_t n = size();
        const std::size_t room = std::max<std::size_t>(2, n);
        // With 8 items, room is 8: growing at the front leaves 6 free slots before the items and 2
        // after, growing at the back the reverse. The minimum room of 2 gives an empty array a
        // slot at the end that asked.
        const std::size_t before = atFront ? room - room / 4 : room / 4;
        T* next = std::allocator<T>().allocate(n + room);
        if (n)
            std::uninitialized_copy_n(begin(), n, next + before);
        // Release zeroes the positions and the capacity, so they are set again from n, which was
        // taken before.
        Release();
        store = next;
        capacity = n + room;
        first = before;
        last = before + n;
    }
    void Release()
    {
        if (store)
            std::allocator<T>().deallocate(store, capacity);
        store = nullptr;
        capacity = first = last = 0;
    }
    void Swap(EndsVector& o) noexcept
    {
        std::swap(store, o.store);
        std::swap(capacity, o.capacity);
        std::swap(first, o.first);
        std::swap(last, o.last);
    }

    T* store = nullptr;
    std::size_t capacity = 0;
    std::size_t first = 0;
    std::size_t last = 0;
};

} // namespace talvex
