// Preloaded (LD_PRELOAD) into saverhost to make memory run out on purpose, at a chosen point:
// FAILING_ALLOCATOR_OVER=BYTES makes allocations of that size or more fail once
// FAILING_ALLOCATOR_AFTER=N of them (default 0) have succeeded. Smaller ones always succeed, so
// the failure is where a large buffer (a window's pixels, say) is asked for, as under `ulimit -v`,
// without a test using that much memory. FAILING_THREADS_AFTER=N makes thread creation fail once
// N threads have been made, as it fails where a thread's stack cannot be mapped (EAGAIN).
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

extern "C" void* __libc_malloc(size_t size);

namespace {

size_t setting(const char* name, size_t fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? size_t(std::strtoull(value, nullptr, 10))
                                                : fallback;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* malloc(size_t size)
{
    static const size_t over = setting("FAILING_ALLOCATOR_OVER", size_t(-1));
    static const size_t after = setting("FAILING_ALLOCATOR_AFTER", 0);
    static std::atomic<size_t> granted { 0 };
    if (size >= over && granted.fetch_add(1) >= after) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

extern "C" __attribute__((visibility("default"))) int pthread_create(
    pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    static const size_t after = setting("FAILING_THREADS_AFTER", size_t(-1));
    static std::atomic<size_t> made { 0 };
    if (made.fetch_add(1) >= after)
        return EAGAIN;
    return create(thread, attributes, entry, argument);
}
