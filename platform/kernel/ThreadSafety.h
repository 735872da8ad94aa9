// Clang's thread-safety attributes, so that a clang build checks at compile time that data said to
// belong to a lock is only touched with that lock held (-Wthread-safety). Other compilers see
// nothing. The names follow clang's documentation.
#pragma once

#if defined(__clang__)
#define SAVER_TSA(x) __attribute__((x))
#else
#define SAVER_TSA(x)
#endif

#define CAPABILITY(name) SAVER_TSA(capability(name))
#define SCOPED_CAPABILITY SAVER_TSA(scoped_lockable)
#define GUARDED_BY(lock) SAVER_TSA(guarded_by(lock))
#define PT_GUARDED_BY(lock) SAVER_TSA(pt_guarded_by(lock))
#define REQUIRES(...) SAVER_TSA(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) SAVER_TSA(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) SAVER_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) SAVER_TSA(release_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(lock) SAVER_TSA(lock_returned(lock))
#define NO_THREAD_SAFETY_ANALYSIS SAVER_TSA(no_thread_safety_analysis)
