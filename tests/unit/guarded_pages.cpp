/*
 * Maps one block of whole pages, then takes all access away from its first and last page, leaving
 * the span between them usable. The constructor throws std::bad_alloc if mapping or protection
 * fails. The destructor gives back the whole block, guards included.
 */
#include "guarded_pages.h"

#include <cstddef>
#include <new>
#include <span>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

std::size_t page_size() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

} // namespace

guarded_pages::guarded_pages(std::size_t size) {
    const std::size_t page = page_size();
    // Rounds up to whole pages: with 4096-byte pages, 2164 bytes give 6259 / 4096 * 4096 = 4096,
    // and 0 stays 0.
    const std::size_t usable_size = (size + page - 1) / page * page;
    mapping_size_ = usable_size + 2 * page;
#ifdef _WIN32
    mapping_ = VirtualAlloc(nullptr, mapping_size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapping_ == nullptr) {
        throw std::bad_alloc();
    }
#else
    mapping_ = mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        mapping_ = nullptr;
        throw std::bad_alloc();
    }
#endif
    const std::span<char> all(static_cast<char*>(mapping_), mapping_size_);
    const std::span<char> front = all.first(page);
    const std::span<char> back = all.last(page);
    usable_ = all.subspan(page, usable_size);
#ifdef _WIN32
    DWORD previous = 0;
    const bool guarded = VirtualProtect(front.data(), page, PAGE_NOACCESS, &previous) != 0 &&
                         VirtualProtect(back.data(), page, PAGE_NOACCESS, &previous) != 0;
#else
    const bool guarded =
        mprotect(front.data(), page, PROT_NONE) == 0 && mprotect(back.data(), page, PROT_NONE) == 0;
#endif
    // No destructor runs for an object whose constructor throws, so the mapping must be released
    // here.
    if (!guarded) {
        this->~guarded_pages();
        throw std::bad_alloc();
    }
}

guarded_pages::~guarded_pages() {
    if (mapping_ == nullptr) {
        return;
    }
#ifdef _WIN32
    // MEM_RELEASE requires a size of 0 and frees the entire reservation.
    VirtualFree(mapping_, 0, MEM_RELEASE);
#else
    munmap(mapping_, mapping_size_);
#endif
    mapping_ = nullptr;
}
