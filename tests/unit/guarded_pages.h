#ifndef STRINGA_TESTS_GUARDED_PAGES_H
#define STRINGA_TESTS_GUARDED_PAGES_H

#include <cstddef>
#include <span>

// Memory of at least `size` bytes, whole pages, between two pages that the
// process may not touch: a read one byte before or after it faults at once,
// as a sanitizer would report it, but without one, on every platform the
// tests run on (mmap and mprotect; VirtualAlloc and VirtualProtect).
class guarded_pages {
public:
    explicit guarded_pages(std::size_t size);
    ~guarded_pages();
    guarded_pages(const guarded_pages&) = delete;
    guarded_pages& operator=(const guarded_pages&) = delete;
    guarded_pages(guarded_pages&&) = delete;
    guarded_pages& operator=(guarded_pages&&) = delete;

    // The bytes between the guards.
    [[nodiscard]] std::span<char> usable() const { return usable_; }

private:
    void* mapping_ = nullptr;
    std::size_t mapping_size_ = 0;
    std::span<char> usable_;
};

#endif
