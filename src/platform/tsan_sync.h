// Qt is not built with ThreadSanitizer, so the hand-over of an event or a call between
// threads through Qt's queues is invisible to it. These marks tell it what Qt's locks
// already guarantee; they compile to nothing in other builds.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define ZELK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZELK_TSAN 1
#endif
#endif

#ifdef ZELK_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace zelk {

// The sending thread, before it queues what `handle` names.
inline void handOver([[maybe_unused]] void* handle) {
#ifdef ZELK_TSAN
    __tsan_release(handle);
#endif
}

// The receiving thread, before it touches it.
inline void takeOver([[maybe_unused]] void* handle) {
#ifdef ZELK_TSAN
    __tsan_acquire(handle);
#endif
}

}  // namespace zelk
