#pragma once

// Clang's thread-safety analysis (-Wthread-safety): which mutex guards which
// data, checked at compile time. Other compilers see nothing of it.

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define HELIX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define HELIX_THREAD_ANNOTATION(x)
#endif

#define HELIX_CAPABILITY(name) HELIX_THREAD_ANNOTATION(capability(name))
#define HELIX_SCOPED_CAPABILITY HELIX_THREAD_ANNOTATION(scoped_lockable)
#define HELIX_GUARDED_BY(m) HELIX_THREAD_ANNOTATION(guarded_by(m))
#define HELIX_REQUIRES(...) HELIX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define HELIX_EXCLUDES(...) HELIX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define HELIX_ACQUIRE(...) HELIX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define HELIX_RELEASE(...) HELIX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace util {

// A std::mutex the analysis knows as a capability.
class HELIX_CAPABILITY("mutex") Mutex {
public:
    void lock() HELIX_ACQUIRE() { mutex_.lock(); }
    void unlock() HELIX_RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds a Mutex for its scope; unlock() and lock() let go of it and take it
// again in between (a condition variable does the same while it waits).
class HELIX_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) HELIX_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() HELIX_RELEASE()
    {
        if (held_) {
            mutex_.unlock();
        }
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void lock() HELIX_ACQUIRE()
    {
        mutex_.lock();
        held_ = true;
    }
    void unlock() HELIX_RELEASE()
    {
        held_ = false;
        mutex_.unlock();
    }

private:
    Mutex& mutex_;
    bool held_ = true;
};

// The condition variable for a MutexLock.
using Condition = std::condition_variable_any;

} // namespace util
