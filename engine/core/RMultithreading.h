#pragma once
// Threads and synchronisation with a console-style interface, on POSIX
// threads.
//
// RThread      worker threads, created suspended behind a start gate, with a
//              priority on the engine's 0..100+ scale.
// RMutex       a lock re-entrant for its owner, usable once constructed.
// REventFlag   up to 32 manual-reset event bits that one thread sets and
//              another waits on.
// RJobThread   the background job runner; it starts no thread here and runs
//              every job at once on the caller's thread.
// RSemaphore   a counting semaphore with a maximum.
//
// Every wait is without a time-out, except the bounded wait with which
// RThread::Terminate asks a thread to stop.
#include <cstdint>

#include "engine/core/Types.h"

// ---------------------------------------------------------------------------
// Entry procedure of a worker: takes the argument word, returns the exit code.
typedef u32 (*RThreadEntry)(uintptr_t arg);

enum RThreadPriority {
  RTHREAD_PRIORITY_NORMAL = 0,        // engine priority 0 to 64
  RTHREAD_PRIORITY_BELOW_NORMAL = 1,  // 65 to 100
  RTHREAD_PRIORITY_LOWEST = 2         // above 100
};

struct RThreadControl;

class RThread {
 public:
  enum : u32 {
    MIN_STACK_SIZE = 256 * 1024,   // stacks are never smaller than this
    TERMINATED_EXIT_CODE = 0xFFFFFFFFu
  };

  RThread() = default;
  // Stops and joins a thread still owned (see Terminate).
  ~RThread();
  RThread(const RThread&) = delete;
  RThread& operator=(const RThread&) = delete;

  // Starts a thread on entry with the argument, suspended: entry runs only
  // after Resume. The stack size is a minimum (raised to MIN_STACK_SIZE and
  // to the system's minimum). The priority is applied to the thread as one
  // of three classes, best effort: a refusal by the system is no failure.
  // A name, when given, names the thread for debuggers and tools (at most
  // 15 characters are kept). The reserved words are ignored. Returns false,
  // doing nothing else, when the thread cannot be started or this object
  // still holds a thread that has not ended.
  bool Create(RThreadEntry entry, u32 priority, u32 stackSize, uintptr_t arg, uintptr_t reserved1 = 0,
              const char* name = nullptr, uintptr_t reserved2 = 0);
  // Lets a suspended thread run; false without a thread.
  bool Resume();
  // Stops the thread: a suspended one ends without running its entry; a
  // running one is asked to stop (StopRequested becomes true in it) and
  // joined when it ends within the stop time-out. A thread that does not
  // end in time is abandoned (detached, reported in the log) and false is
  // returned. False without a thread.
  bool Terminate(u32 ignored = 0);
  // Waits without a time-out for the thread to end and joins it; the exit
  // code goes to *exitCode when given. False without a thread.
  bool Join(u32* exitCode = nullptr);
  bool IsCreated() const { return handle != nullptr; }

  // Ends the calling thread with the exit code; does not return.
  [[noreturn]] static void Exit(u32 code);
  // True in a thread started by RThread once Terminate asked it to stop.
  // Worker loops poll it.
  static bool StopRequested();

  static RThreadPriority PriorityClass(u32 priority);
  // Change in the scheduler's nice value that each class applies.
  static int NiceOffset(RThreadPriority priorityClass);
  // How long Terminate waits for a running thread (default 2000 ms).
  static void SetStopTimeout(u32 milliseconds);
  static u32 GetStopTimeout();

 private:
  RThreadControl* handle = nullptr;
};

// ---------------------------------------------------------------------------
class RMutex {
 public:
  // Creates the lock (see Init): a constructed mutex locks.
  RMutex() { Init(); }
  ~RMutex() { Destroy(); }
  RMutex(const RMutex&) = delete;
  RMutex& operator=(const RMutex&) = delete;

  // Creates the lock, not owned, when it does not exist (the constructor
  // does, so this only matters after Destroy); a failure leaves no handle
  // and is logged.
  void Init();
  // Waits for the lock without a time-out; returns whether a lock exists
  // (callers unlock only after true). Only a mutex whose creation failed or
  // that was destroyed has none.
  bool Lock();
  void Unlock();
  void Destroy();
  bool IsValid() const { return handle != nullptr; }

 private:
  struct Impl;
  Impl* handle = nullptr;
};

// Holds an RMutex for a scope (when it exists).
class RMutexLock {
 public:
  explicit RMutexLock(RMutex& m) : mutex_(m), locked_(m.Lock()) {}
  ~RMutexLock() {
    if (locked_) mutex_.Unlock();
  }
  RMutexLock(const RMutexLock&) = delete;
  RMutexLock& operator=(const RMutexLock&) = delete;

 private:
  RMutex& mutex_;
  bool locked_;
};

// Puts a value into a field under its lock and gives back the one it held.
template <typename T>
T ExchangeLocked(RMutex& m, T& field, T value) {
  RMutexLock hold(m);
  T old = field;
  field = value;
  return old;
}

// ---------------------------------------------------------------------------
class REventFlag {
 public:
  enum { MAX_BITS = 32 };

  REventFlag();
  // Closes the events (as Destroy) and the guard.
  ~REventFlag();
  REventFlag(const REventFlag&) = delete;
  REventFlag& operator=(const REventFlag&) = delete;

  // Makes nRes manual-reset event bits (at most 32); bit i starts signalled
  // when it is set in the initial pattern. The reserved words are ignored.
  // Events made before are closed as by Destroy.
  bool Build(u8 nRes, u32 initialPattern, uintptr_t reserved1 = 0, uintptr_t reserved2 = 0);
  // Sets the bits of mode in the pattern and signals their events.
  void Set(u32 mode);
  // Clears the bits of mode in the pattern and resets their events.
  void Clear(u32 mode);
  // Whether any bit of mode is in the pattern.
  bool Check(u32 mode);
  // Waits without a time-out until the event of any bit of mode is
  // signalled, records the lowest such bit in the pattern and returns
  // whether any bit of mode is in the pattern. Nothing is cleared. A mode
  // without an event bit returns at once. Events closed during the wait
  // (Destroy, Build, the destructor) end it with false.
  bool Wait(u32 mode);
  // Closes the events, clears the pattern; the guard stays (see Guard).
  // Threads waiting on the closed events wake, their Wait returns false, and
  // Destroy returns only once every one of them has left the events.
  bool Destroy();

  // The threads now inside Wait on the flag's events.
  u32 WaiterCount();

  RMutex& Guard() { return guard; }
  u32 Pattern() const { return pattern; }
  u8 Bits() const { return nRes; }

 private:
  struct Events;
  // Wakes the waiters of events taken out of the flag, waits for them to
  // leave and frees them.
  static void Close(Events* closing);
  RMutex guard;
  u32 pattern = 0;
  Events* events = nullptr;
  u8 nRes = 0;
};

// ---------------------------------------------------------------------------
typedef u32 (*RJobProc)(uintptr_t job);

class RJobThread {
 public:
  RJobThread();
  ~RJobThread();
  RJobThread(const RJobThread&) = delete;
  RJobThread& operator=(const RJobThread&) = delete;

  // Stores the job procedure; no thread is started, priority and stack size
  // are not used.
  void Init(RJobProc proc, u32 priority, u32 stackSize, uintptr_t reserved = 0);
  // Runs the job at once on the caller's thread and returns its result; the
  // job is finished when this returns. Without a procedure: reported, 0.
  u32 AddJob(uintptr_t job, uintptr_t reserved = 0);
  void Destroy() {}

  f32 LoadingIconDelay() const { return loadingIconDelay; }

 private:
  struct JobNode {
    uintptr_t job;
    JobNode* next;
    JobNode* prev;
  };

  RThread thread;
  RMutex lock;
  REventFlag flags;
  JobNode* head = nullptr;
  JobNode* tail = nullptr;
  s32 count = 0;
  RJobProc proc = nullptr;
  f32 loadingIconDelay = 0.0f;
};

// The one job runner of the process.
RJobThread& GetJobThread();

// ---------------------------------------------------------------------------
class RSemaphore {
 public:
  RSemaphore() = default;
  ~RSemaphore() { Destroy(); }
  RSemaphore(const RSemaphore&) = delete;
  RSemaphore& operator=(const RSemaphore&) = delete;

  // Makes a semaphore of the initial count, never above maximum. The name is
  // kept for nothing (the semaphore is local to the process). False for
  // counts out of range or when already created.
  bool Create(const char* name, s32 initialCount, s32 maximumCount);
  void Destroy();
  // Waits without a time-out for a unit and takes it.
  bool Wait();
  // Gives back n units; false, giving nothing, when that would pass the maximum.
  bool Release(s32 n = 1);
  bool IsCreated() const { return created != 0; }

 private:
  struct Impl;
  Impl* handle = nullptr;
  u8 created = 0;
};
