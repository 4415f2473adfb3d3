#include "engine/core/RMultithreading.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

// ===========================================================================
// RThread

// State shared by an RThread object and its thread; the last of the two to
// let go frees it, so an abandoned thread never touches freed memory.
struct RThreadControl {
  std::atomic<int> refs{2};
  pthread_t thread{};
  std::mutex m;
  std::condition_variable cv;
  bool resumed = false;
  bool finished = false;
  std::atomic<bool> stop{false};
  RThreadEntry entry = nullptr;
  uintptr_t arg = 0;
  RThreadPriority priority = RTHREAD_PRIORITY_NORMAL;
};

namespace {
// How long a stop waits for a thread before giving up on it.
struct ThreadingState {
  std::atomic<u32> stopTimeoutMs{2000};
};

ThreadingState& Threading() {
  static ThreadingState s;
  return s;
}
thread_local RThreadControl* t_currentThread = nullptr;

void ReleaseControl(RThreadControl* c) {
  if (c->refs.fetch_sub(1) == 1) delete c;
}

// Nice value of the main thread: the base of the three classes.
int BaseNice() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  return errno ? 0 : nice;
}

// Applies the class to the calling thread. Linux keeps a nice value per
// thread; raising it is always allowed, lowering it may be refused, which
// leaves the thread as it is.
void ApplyPriority(RThreadPriority priorityClass) {
  int nice = BaseNice() + RThread::NiceOffset(priorityClass);
  if (nice > 19) nice = 19;
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

// Marks the thread as ended and lets go of the shared state, also when the
// entry leaves through RThread::Exit.
struct ThreadEndGuard {
  RThreadControl* c;
  ~ThreadEndGuard() {
    {
      std::lock_guard<std::mutex> hold(c->m);
      c->finished = true;
    }
    c->cv.notify_all();
    t_currentThread = nullptr;
    ReleaseControl(c);
  }
};

void* ThreadStart(void* p) {
  RThreadControl* c = static_cast<RThreadControl*>(p);
  ThreadEndGuard end{c};
  t_currentThread = c;
  ApplyPriority(c->priority);
  {
    std::unique_lock<std::mutex> hold(c->m);
    c->cv.wait(hold, [c] { return c->resumed || c->stop.load(); });
    if (!c->resumed)
      return reinterpret_cast<void*>(static_cast<uintptr_t>(RThread::TERMINATED_EXIT_CODE));
  }
  const u32 code = c->entry(c->arg);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(code));
}

size_t StackSizeFor(u32 requested) {
  size_t size = requested;
  if (size < RThread::MIN_STACK_SIZE) size = RThread::MIN_STACK_SIZE;
  const size_t systemMin = static_cast<size_t>(PTHREAD_STACK_MIN);
  if (size < systemMin) size = systemMin;
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) page = 4096;
  const size_t p = static_cast<size_t>(page);
  return (size + p - 1) / p * p;
}
}  // namespace

RThreadPriority RThread::PriorityClass(u32 priority) {
  if (priority <= 64) return RTHREAD_PRIORITY_NORMAL;
  if (priority <= 100) return RTHREAD_PRIORITY_BELOW_NORMAL;
  return RTHREAD_PRIORITY_LOWEST;
}

int RThread::NiceOffset(RThreadPriority priorityClass) {
  switch (priorityClass) {
    case RTHREAD_PRIORITY_BELOW_NORMAL: return 2;
    case RTHREAD_PRIORITY_LOWEST: return 4;
    default: return 0;
  }
}

void RThread::SetStopTimeout(u32 milliseconds) { Threading().stopTimeoutMs = milliseconds; }
u32 RThread::GetStopTimeout() { return Threading().stopTimeoutMs; }

RThread::~RThread() {
  if (handle) Terminate(0);
}

bool RThread::Create(RThreadEntry entry, u32 priority, u32 stackSize, uintptr_t arg, uintptr_t reserved1,
                     const char* name, uintptr_t reserved2) {
  (void)reserved1;
  (void)reserved2;
  if (!entry) return false;
  if (handle) {
    bool ended;
    {
      std::lock_guard<std::mutex> hold(handle->m);
      ended = handle->finished;
    }
    if (!ended) return false;
    Join(nullptr);
  }
  RThreadControl* c = new (std::nothrow) RThreadControl;
  if (!c) return false;
  c->entry = entry;
  c->arg = arg;
  c->priority = PriorityClass(priority);

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    delete c;
    return false;
  }
  pthread_attr_setstacksize(&attr, StackSizeFor(stackSize));
  const int err = pthread_create(&c->thread, &attr, &ThreadStart, c);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    delete c;
    return false;
  }
  if (name && *name) {
    char shortName[16];
    std::strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = 0;
    (void)pthread_setname_np(c->thread, shortName);
  }
  handle = c;
  return true;
}

bool RThread::Resume() {
  if (!handle) return false;
  {
    std::lock_guard<std::mutex> hold(handle->m);
    handle->resumed = true;
  }
  handle->cv.notify_all();
  return true;
}

bool RThread::Join(u32* exitCode) {
  if (!handle) return false;
  void* result = nullptr;
  const int err = pthread_join(handle->thread, &result);
  ReleaseControl(handle);
  handle = nullptr;
  if (err != 0) return false;
  if (exitCode) *exitCode = static_cast<u32>(reinterpret_cast<uintptr_t>(result));
  return true;
}

bool RThread::Terminate(u32 ignored) {
  (void)ignored;
  if (!handle) return false;
  RThreadControl* c = handle;
  bool ended;
  {
    std::unique_lock<std::mutex> hold(c->m);
    c->stop = true;
    c->cv.notify_all();
    ended = c->cv.wait_for(hold, std::chrono::milliseconds(Threading().stopTimeoutMs.load()), [c] { return c->finished; });
  }
  if (ended) return Join(nullptr);
  LogWarning(LOG_ENGINE, "RThread::Terminate: the thread did not stop within %u ms and is abandoned",
             static_cast<unsigned>(Threading().stopTimeoutMs.load()));
  pthread_detach(c->thread);
  ReleaseControl(c);
  handle = nullptr;
  return false;
}

void RThread::Exit(u32 code) { pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(code))); }

bool RThread::StopRequested() { return t_currentThread && t_currentThread->stop.load(); }

// ===========================================================================
// RMutex

struct RMutex::Impl {
  pthread_mutex_t m;
};

void RMutex::Init() {
  if (handle) return;
  Impl* impl = new (std::nothrow) Impl;
  int err = impl ? 0 : ENOMEM;
  if (impl) {
    pthread_mutexattr_t attr;
    err = pthread_mutexattr_init(&attr);
    if (err == 0) {
      err = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
      if (err == 0) err = pthread_mutex_init(&impl->m, &attr);
      pthread_mutexattr_destroy(&attr);
    }
  }
  if (err != 0) {
    delete impl;
    LogError(LOG_ENGINE, "RMutex::Init() Error creating mutex: 0x%x", static_cast<unsigned>(err));
    return;
  }
  handle = impl;
}

bool RMutex::Lock() {
  if (!handle) return false;
  pthread_mutex_lock(&handle->m);
  return true;
}

void RMutex::Unlock() {
  if (handle) pthread_mutex_unlock(&handle->m);
}

void RMutex::Destroy() {
  if (!handle) return;
  pthread_mutex_destroy(&handle->m);
  delete handle;
  handle = nullptr;
}

// ===========================================================================
// REventFlag

// The manual-reset events of one flag: bit i of signalled is event i. One
// condition serves them all, so that a wait can cover several events.
// waiters counts the threads inside Wait on these events; closing tells them
// the events are going away.
struct REventFlag::Events {
  std::mutex m;
  std::condition_variable cv;
  u32 signalled = 0;
  u32 waiters = 0;
  bool closing = false;
};

namespace {
// The check every operation makes on its mode; it reports under the
// operation's own name and the caller carries on whatever the answer.
void CheckMode(const char* func, int line, u32 mode, u8 nRes) {
  if (GetAssertHandler() && !(mode < (1UL<<nRes)))
    ReportAssert(__FILE__, line, func, "mode < (1UL<<nRes)", nullptr);
}

u32 EventBits(u32 mode, u8 nRes) { return nRes >= 32 ? mode : mode & ((1u << nRes) - 1u); }
}  // namespace

REventFlag::REventFlag() = default;

REventFlag::~REventFlag() {
  Destroy();
  guard.Destroy();
}

void REventFlag::Close(Events* closing) {
  if (!closing) return;
  {
    std::unique_lock<std::mutex> lock(closing->m);
    closing->closing = true;
    closing->cv.notify_all();
    closing->cv.wait(lock, [closing] { return closing->waiters == 0; });
  }
  delete closing;
}

bool REventFlag::Build(u8 bits, u32 initialPattern, uintptr_t reserved1, uintptr_t reserved2) {
  (void)reserved1;
  (void)reserved2;
  Events* old;
  bool built = false;
  {
    RMutexLock hold(guard);
    R_GUARD_V_MSG(bits <= MAX_BITS, false, "REventFlag::Build: %u bits asked, at most 32", static_cast<unsigned>(bits));
    old = events;
    events = nullptr;
    nRes = 0;
    pattern = initialPattern;
    Events* made = new (std::nothrow) Events;
    if (!made) {
      LogInfo(LOG_ENGINE, "ERROR: REventFlag::Build 0x%x (in sceKernelCreateEventFlag)", static_cast<unsigned>(ENOMEM));
    } else {
      made->signalled = EventBits(initialPattern, bits);
      events = made;
      nRes = bits;
      built = true;
    }
  }
  // The old events are closed outside the guard: their waiters take it on
  // their way out.
  Close(old);
  return built;
}

void REventFlag::Set(u32 mode) {
  RMutexLock hold(guard);
  CheckMode("REventFlag::Set", __LINE__, mode, nRes);
  pattern |= mode;
  const u32 bits = EventBits(mode, nRes);
  if (!events || !bits) return;
  {
    std::lock_guard<std::mutex> lock(events->m);
    events->signalled |= bits;
  }
  events->cv.notify_all();
}

void REventFlag::Clear(u32 mode) {
  RMutexLock hold(guard);
  CheckMode("REventFlag::Clear", __LINE__, mode, nRes);
  pattern &= ~mode;
  const u32 bits = EventBits(mode, nRes);
  if (!events || !bits) return;
  std::lock_guard<std::mutex> lock(events->m);
  events->signalled &= ~bits;
}

bool REventFlag::Check(u32 mode) {
  RMutexLock hold(guard);
  CheckMode("REventFlag::Check", __LINE__, mode, nRes);
  return (pattern & mode) != 0;
}

bool REventFlag::Wait(u32 mode) {
  Events* waitOn;
  u32 bits;
  {
    RMutexLock hold(guard);
    CheckMode("REventFlag::Wait", __LINE__, mode, nRes);
    waitOn = events;
    bits = waitOn ? EventBits(mode, nRes) : 0;
    if (!bits) return (pattern & mode) != 0;
    // Registered under the guard, so the events cannot be closed unseen.
    std::lock_guard<std::mutex> lock(waitOn->m);
    ++waitOn->waiters;
  }
  u32 seen;
  bool closed;
  {
    std::unique_lock<std::mutex> lock(waitOn->m);
    waitOn->cv.wait(lock, [waitOn, bits] { return (waitOn->signalled & bits) != 0 || waitOn->closing; });
    seen = waitOn->signalled & bits;
    closed = waitOn->closing;
  }
  bool answer = false;
  if (!closed) {
    // The flag is only touched while this thread is still counted, so a
    // Destroy running meanwhile waits for it. Events replaced meanwhile
    // leave the new pattern alone.
    RMutexLock hold(guard);
    if (events == waitOn) pattern |= seen & (~seen + 1u);  // the lowest signalled bit of the wait
    answer = events == waitOn && (pattern & mode) != 0;
  }
  // The last touch of the events: once the count drops, Close may free them.
  std::lock_guard<std::mutex> lock(waitOn->m);
  --waitOn->waiters;
  waitOn->cv.notify_all();
  return answer;
}

u32 REventFlag::WaiterCount() {
  RMutexLock hold(guard);
  if (!events) return 0;
  std::lock_guard<std::mutex> lock(events->m);
  return events->waiters;
}

bool REventFlag::Destroy() {
  Events* old;
  {
    RMutexLock hold(guard);
    old = events;
    events = nullptr;
    nRes = 0;
    pattern = 0;
  }
  Close(old);
  return true;
}

// ===========================================================================
// RJobThread

RJobThread::RJobThread() { lock.Init(); }

RJobThread::~RJobThread() {
  while (head) {
    JobNode* next = head->next;
    std::free(head);
    head = next;
  }
  tail = nullptr;
  count = 0;
  flags.Destroy();
  flags.Guard().Destroy();
  lock.Destroy();
  thread.Terminate(0);
}

void RJobThread::Init(RJobProc jobProc, u32 priority, u32 stackSize, uintptr_t reserved) {
  (void)priority;
  (void)stackSize;
  (void)reserved;
  proc = jobProc;
  loadingIconDelay = 0.0f;
}

u32 RJobThread::AddJob(uintptr_t job, uintptr_t reserved) {
  (void)reserved;
  R_GUARD_V_MSG(proc != nullptr, 0, "RJobThread::AddJob without a job procedure");
  return proc(job);
}

RJobThread& GetJobThread() {
  static RJobThread runner;
  return runner;
}

// ===========================================================================
// RSemaphore

struct RSemaphore::Impl {
  std::mutex m;
  std::condition_variable cv;
  s32 count = 0;
  s32 maximum = 0;
};

bool RSemaphore::Create(const char* name, s32 initialCount, s32 maximumCount) {
  (void)name;
  if (created || maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return false;
  Impl* impl = new (std::nothrow) Impl;
  if (!impl) return false;
  impl->count = initialCount;
  impl->maximum = maximumCount;
  handle = impl;
  created = 1;
  return true;
}

void RSemaphore::Destroy() {
  if (!created) return;
  delete handle;
  handle = nullptr;
  created = 0;
}

bool RSemaphore::Wait() {
  if (!created) return false;
  std::unique_lock<std::mutex> lock(handle->m);
  handle->cv.wait(lock, [this] { return handle->count > 0; });
  --handle->count;
  return true;
}

bool RSemaphore::Release(s32 n) {
  if (!created || n <= 0) return false;
  {
    std::lock_guard<std::mutex> lock(handle->m);
    if (n > handle->maximum - handle->count) return false;
    handle->count += n;
  }
  handle->cv.notify_all();
  return true;
}
