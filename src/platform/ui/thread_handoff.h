#pragma once
// The toolkit's cross-thread hand-offs as the thread sanitizer sees them. The toolkit is not built
// for the sanitizer, so the lock its event queue takes between a post on one thread and the run on
// the UI thread is invisible to it: what the poster wrote before the post would look unordered with
// what the posted work reads. A post releases on one sync object once what it carries is built, and
// the posted work acquires it where it runs, as the toolkit's queue orders them. Compiled only under
// the thread sanitizer; nothing otherwise.

#if defined(__SANITIZE_THREAD__)
#define KS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KS_THREAD_SANITIZER 1
#endif
#endif

#ifdef KS_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace platform::ui::detail {

#ifdef KS_THREAD_SANITIZER
inline char g_postedHandOff;
// Before a post (an event, a queued call) leaves the posting thread, after its payload is written.
inline void releaseBeforePost() { __tsan_release(&g_postedHandOff); }
// Where the posted event or call runs.
inline void acquireWherePostedRuns() { __tsan_acquire(&g_postedHandOff); }
#else
inline void releaseBeforePost() {}
inline void acquireWherePostedRuns() {}
#endif

}  // namespace platform::ui::detail
