/*
 * Checks the threading primitives. RThread tests cover threads that start suspended until Resume,
 * priority classes mapped to nice offsets, names, stack sizes, exit codes, cooperative stop and
 * abandonment. Other tests cover RMutex recursion and exclusion, REventFlag bit-pattern waits
 * including closing a flag under waiting threads, the job runner, and RSemaphore. Workers receive
 * a pointer packed into uintptr_t, write their findings into a shared struct, then set a done bit.
 * The main thread reads that data only after waiting on the bit. Captureless lambdas serve as
 * entries, so any data they touch without the argument is static.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/RMultithreading.h"
#include "tests/support/Recorders.h"

namespace {
// What a worker saw, filled in by the worker before it signals "done".
struct Probe {
  // Set only after every report field is written, so waiting on it orders the reads.
  REventFlag done;  // bit 0: the worker has finished its report
  REventFlag go;    // bit 0: the worker may go on
  // The main thread sets this just before Resume. The worker copies it into sawResume, which shows
  // whether the entry ran early.
  std::atomic<bool> resumeCalled{false};
  std::atomic<int> runs{0};
  bool sawResume = false;
  int nice = 0;
  size_t stackSize = 0;
  // Sixteen bytes fit a Linux thread name: 15 characters plus the terminator.
  char name[16] = {};
  Probe() {
    done.Build(1, 0);
    go.Build(1, 0);
  }
};

u32 ReportAndReturn(uintptr_t arg) {
  Probe* p = reinterpret_cast<Probe*>(arg);
  p->runs++;
  p->sawResume = p->resumeCalled.load();
  // errno is cleared because getpriority can legitimately return -1.
  errno = 0;
  // On Linux, PRIO_PROCESS with a thread id reads that one thread's nice value.
  p->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  pthread_attr_t attr;
  // stackSize stays 0 if the attributes cannot be read.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &p->stackSize);
    pthread_attr_destroy(&attr);
  }
  pthread_getname_np(pthread_self(), p->name, sizeof p->name);
  p->done.Set(1);
  // The exit code that Join must report.
  return 42;
}

u32 EndThroughExit(uintptr_t) {
  // The test expects Join to report 7 from this call.
  RThread::Exit(7);
}

u32 LoopUntilStopped(uintptr_t arg) {
  Probe* p = reinterpret_cast<Probe*>(arg);
  // Set before the loop, so the main thread knows the worker is running before it calls Terminate.
  p->done.Set(1);
  while (!RThread::StopRequested()) sched_yield();
  return 3;
}

u32 WaitForGo(uintptr_t arg) {
  Probe* p = reinterpret_cast<Probe*>(arg);
  // The first Set says the worker is blocked on go. The second, after release, lets the main
  // thread see the worker finish.
  p->done.Set(1);
  p->go.Wait(1);
  p->done.Set(1);
  return 0;
}

int MainNice() {
  errno = 0;
  // The main thread's nice value is the baseline for the expected worker values; it is 0 if the
  // call fails.
  int n = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  return errno ? 0 : n;
}
}  // namespace

TEST(RThread, PriorityClasses) {
  struct Case {
    u32 priority;
    RThreadPriority expected;
  };
  // Boundaries: up to 64 is normal, 65 to 100 below normal, and 101 or more lowest, up to the
  // largest u32.
  const Case cases[] = {{0, RTHREAD_PRIORITY_NORMAL},         {40, RTHREAD_PRIORITY_NORMAL},
                        {64, RTHREAD_PRIORITY_NORMAL},        {65, RTHREAD_PRIORITY_BELOW_NORMAL},
                        {100, RTHREAD_PRIORITY_BELOW_NORMAL}, {101, RTHREAD_PRIORITY_LOWEST},
                        {111, RTHREAD_PRIORITY_LOWEST},       {0xFFFFFFFFu, RTHREAD_PRIORITY_LOWEST}};
  for (const Case& c : cases) EXPECT_EQ(RThread::PriorityClass(c.priority), c.expected) << c.priority;
}

TEST(RThread, SuspendedThreadRunsOnlyAfterResume) {
  Probe p;
  RThread t;
  // Arguments are entry, priority, stack size and argument. The thread stays suspended until
  // Resume.
  ASSERT_TRUE(t.Create(&ReportAndReturn, 40, 8192, reinterpret_cast<uintptr_t>(&p)));
  EXPECT_FALSE(p.done.Check(1));
  EXPECT_EQ(p.runs.load(), 0);
  p.resumeCalled = true;
  ASSERT_TRUE(t.Resume());
  EXPECT_TRUE(p.done.Wait(1));
  u32 code = 0;
  ASSERT_TRUE(t.Join(&code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(p.sawResume) << "the entry ran before Resume";
  EXPECT_EQ(p.runs.load(), 1);
  // After Join the object no longer holds a thread.
  EXPECT_FALSE(t.IsCreated());
}

TEST(RThread, TerminatingASuspendedThreadNeverRunsItsEntry) {
  Probe p;
  RThread t;
  ASSERT_TRUE(t.Create(&ReportAndReturn, 40, 8192, reinterpret_cast<uintptr_t>(&p)));
  // Terminating a suspended thread succeeds and the entry never runs. Afterwards the object is
  // empty, so a second Terminate and a Resume both fail.
  EXPECT_TRUE(t.Terminate(0));
  EXPECT_EQ(p.runs.load(), 0);
  EXPECT_FALSE(t.Terminate(0)) << "no thread left";
  EXPECT_FALSE(t.Resume());
}

TEST(RThread, StackNamePriorityAndExitCode) {
  struct Case {
    u32 priority;
    u32 stack;
    const char* name;
    const char* seenName;
  };
  const Case cases[] = {
      {40, 1024, "mixer", "mixer"},
      {65, 8192, "speech recognition", "speech recognit"},
      {111, 1u << 20, nullptr, nullptr},
  };
  const int base = MainNice();
  for (const Case& c : cases) {
    Probe p;
    RThread t;
    ASSERT_TRUE(t.Create(&ReportAndReturn, c.priority, c.stack, reinterpret_cast<uintptr_t>(&p), 0, c.name));
    t.Resume();
    p.done.Wait(1);
    ASSERT_TRUE(t.Join());
    // Even a 1024-byte request gets at least MIN_STACK_SIZE, and never less than was asked.
    EXPECT_GE(p.stackSize, static_cast<size_t>(RThread::MIN_STACK_SIZE)) << c.priority;
    EXPECT_GE(p.stackSize, static_cast<size_t>(c.stack));
    if (c.seenName) {
      EXPECT_STREQ(p.name, c.seenName);
    }
    // The expected nice is the baseline plus the class offset, capped at 19, the highest Linux
    // nice value.
    int expected = base + RThread::NiceOffset(RThread::PriorityClass(c.priority));
    if (expected > 19) expected = 19;
    EXPECT_EQ(p.nice, expected) << c.priority;
  }
}

TEST(RThread, ExitEndsTheThreadWithItsCode) {
  RThread t;
  // Priority 0 and stack size 0 are accepted.
  ASSERT_TRUE(t.Create(&EndThroughExit, 0, 0, 0));
  t.Resume();
  u32 code = 0;
  ASSERT_TRUE(t.Join(&code));
  EXPECT_EQ(code, 7u);
  // The object can start a new thread once the old one has ended.
  ASSERT_TRUE(t.Create(&EndThroughExit, 0, 0, 0));
  t.Resume();
  EXPECT_TRUE(t.Join(&code));
}

TEST(RThread, TerminateStopsACooperatingThread) {
  Probe p;
  RThread t;
  ASSERT_TRUE(t.Create(&LoopUntilStopped, 40, 8192, reinterpret_cast<uintptr_t>(&p)));
  // Create fails while the object still holds a live thread.
  EXPECT_FALSE(t.Create(&LoopUntilStopped, 40, 8192, 0)) << "still holds a live thread";
  t.Resume();
  p.done.Wait(1);
  // The stop request is seen by the loop, the worker returns, and Terminate succeeds.
  EXPECT_TRUE(t.Terminate(0));
  EXPECT_FALSE(t.IsCreated());
  EXPECT_FALSE(RThread::StopRequested()) << "only threads asked to stop see it";
}

TEST(RThread, TerminateAbandonsAThreadThatDoesNotStop) {
  // Clearing is needed because a static Probe keeps its bits between runs.
  static Probe p;  // outlives the abandoned thread
  p.go.Clear(1);
  p.done.Clear(1);
  const u32 oldTimeout = RThread::GetStopTimeout();
  // Shortened so Terminate gives up quickly on a thread that never checks StopRequested.
  RThread::SetStopTimeout(20);
  {
    LogRecorder log;
    RThread t;
    ASSERT_TRUE(t.Create(&WaitForGo, 40, 8192, reinterpret_cast<uintptr_t>(&p)));
    t.Resume();
    p.done.Wait(1);
    // Terminate fails, logs a warning containing "abandoned", and still releases the object.
    EXPECT_FALSE(t.Terminate(0));
    EXPECT_TRUE(log.Contains("abandoned", 'W'));
    EXPECT_FALSE(t.IsCreated());
  }
  RThread::SetStopTimeout(oldTimeout);
  // Done is cleared first, so the Wait below sees only the worker's second Set, made after go.
  p.done.Clear(1);
  p.go.Set(1);  // let the abandoned thread end on its own
  EXPECT_TRUE(p.done.Wait(1));
}

TEST(RMutex, RecursiveForItsOwnerAndExclusiveBetweenThreads) {
  RMutex m;
  ASSERT_TRUE(m.Lock()) << "a constructed mutex locks without Init";
  m.Unlock();
  m.Init();  // nothing more to create
  ASSERT_TRUE(m.Lock());
  // The owner can lock twice and must unlock twice.
  ASSERT_TRUE(m.Lock());
  m.Unlock();
  m.Unlock();

  struct Shared {
    RMutex* m;
    long counter;
  } shared{&m, 0};
  auto add = [](uintptr_t arg) -> u32 {
    Shared* s = reinterpret_cast<Shared*>(arg);
    // Each thread does 20000 double-locked increments. The total is 40000 only if the lock
    // excludes the other thread.
    for (int i = 0; i < 20000; ++i) {
      s->m->Lock();
      s->m->Lock();
      ++s->counter;
      s->m->Unlock();
      s->m->Unlock();
    }
    return 0;
  };
  RThread a, b;
  ASSERT_TRUE(a.Create(add, 40, 0, reinterpret_cast<uintptr_t>(&shared)));
  ASSERT_TRUE(b.Create(add, 40, 0, reinterpret_cast<uintptr_t>(&shared)));
  a.Resume();
  b.Resume();
  a.Join();
  b.Join();
  EXPECT_EQ(shared.counter, 40000);

  m.Destroy();
  // After Destroy, Lock returns false at once, and the following Unlock is tolerated.
  EXPECT_FALSE(m.Lock()) << "a destroyed mutex passes without waiting";
  m.Unlock();
}

TEST(REventFlag, InitialPatternAnswersAtOnce) {
  REventFlag f;
  // Build takes the number of bits and the initial pattern: here one bit, already set.
  ASSERT_TRUE(f.Build(1, 1));
  EXPECT_TRUE(f.Check(1));
  EXPECT_TRUE(f.Wait(1));
  EXPECT_TRUE(f.Wait(1)) << "the event stays signalled";
  f.Clear(1);
  EXPECT_FALSE(f.Check(1));
  EXPECT_FALSE(f.Wait(0)) << "a mode without bits waits on nothing";
  EXPECT_TRUE(f.Destroy());
  EXPECT_EQ(f.Pattern(), 0u);
}

TEST(REventFlag, WaitBlocksUntilAnotherThreadSetsAndStaysSetUntilClear) {
  // Static so the captureless waiter lambda can reach it.
  static REventFlag f;
  ASSERT_TRUE(f.Build(2, 0));
  struct Result {
    REventFlag started;
    std::atomic<bool> returned{false};
    bool answer = false;
    Result() { started.Build(1, 0); }
  } r;
  auto waiter = [](uintptr_t arg) -> u32 {
    Result* res = reinterpret_cast<Result*>(arg);
    res->started.Set(1);
    // Mode 3 waits for either bit. Setting only bit 1 below is enough to wake it.
    res->answer = f.Wait(3);
    res->returned = true;
    return 0;
  };
  RThread t;
  ASSERT_TRUE(t.Create(waiter, 40, 0, reinterpret_cast<uintptr_t>(&r)));
  t.Resume();
  r.started.Wait(1);
  EXPECT_FALSE(r.returned.load());
  f.Set(2);  // only bit 1 of the mode 3
  ASSERT_TRUE(t.Join());
  EXPECT_TRUE(r.answer);
  // Wait leaves the bits set; only Clear removes them.
  EXPECT_EQ(f.Pattern(), 2u);
  EXPECT_TRUE(f.Wait(2)) << "no clear: returns at once";
  EXPECT_TRUE(f.Wait(3));
  f.Clear(2);
  EXPECT_FALSE(f.Check(3));
  f.Destroy();
}

TEST(REventFlag, ModeBeyondTheBitsIsReportedThenCarriedOut) {
  AssertRecorder rec;
  REventFlag f;
  ASSERT_TRUE(f.Build(2, 0));
  // With 2 bits, valid modes are below 4. Each call with mode 4 records an assertion but still
  // acts, so Check sees the bit and Wait, having no event for it, returns at once.
  f.Set(4);
  EXPECT_TRUE(f.Check(4));
  EXPECT_TRUE(f.Wait(4)) << "no event to wait on: returns at once";
  f.Clear(4);
  ASSERT_EQ(rec.count(), 4u);
  const char* funcs[] = {"REventFlag::Set", "REventFlag::Check", "REventFlag::Wait", "REventFlag::Clear"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rec.records()[i].func, funcs[i]);
    EXPECT_EQ(rec.records()[i].cond, "mode < (1UL<<nRes)");
    EXPECT_NE(rec.records()[i].file.find("RMultithreading"), std::string::npos);
  }
  EXPECT_FALSE(f.Check(4));
  rec.clear();
  REventFlag full;
  // 32 bits is the limit, and the top bit works without an assertion. 33 is refused.
  ASSERT_TRUE(full.Build(32, 0x80000000u));
  EXPECT_TRUE(full.Wait(0x80000000u));
  EXPECT_TRUE(rec.empty());
  EXPECT_FALSE(full.Build(33, 0));
}

namespace {
// Waiters on one flag, each recording what its Wait answered.
struct Waiters {
  static constexpr int kCount = 3;
  REventFlag* flag = nullptr;
  std::atomic<int> answeredTrue{0};
  std::atomic<int> returned{0};
  RThread threads[kCount];

  static u32 WaitOnFlag(uintptr_t arg) {
    Waiters* w = reinterpret_cast<Waiters*>(arg);
    if (w->flag->Wait(1)) w->answeredTrue++;
    w->returned++;
    return 0;
  }
  // Starts the waiters and returns once all of them are inside Wait.
  bool Start(REventFlag* f) {
    flag = f;
    for (RThread& t : threads) {
      if (!t.Create(&WaitOnFlag, 40, 0, reinterpret_cast<uintptr_t>(this))) return false;
      t.Resume();
    }
    while (flag->WaiterCount() < static_cast<u32>(kCount)) sched_yield();
    return true;
  }
  void JoinAll() {
    for (RThread& t : threads) t.Join();
  }
};
}  // namespace

// Closing the events under waiting threads (Destroy, Build again, the
// destructor) wakes them with false and returns only once they have left; a
// Set racing the close may let a waiter through with true instead.
TEST(REventFlag, ClosingUnderWaitersWakesThemAndWaitsForThemToLeave) {
  enum Close { kDestroy, kBuild, kDelete };
  for (int round = 0; round < 60; ++round) {
    const Close how = static_cast<Close>(round % 3);
    // round % 3 picks the close and (round / 3) % 2 picks the racing set. The 60 rounds cover each
    // of the six combinations ten times.
    const bool racingSet = (round / 3) % 2 == 1;
    std::unique_ptr<REventFlag> flag(new REventFlag);
    ASSERT_TRUE(flag->Build(1, 0));
    Waiters w;
    ASSERT_TRUE(w.Start(flag.get())) << round;
    RThread setter;
    if (racingSet) {
      ASSERT_TRUE(setter.Create([](uintptr_t arg) -> u32 {
        reinterpret_cast<REventFlag*>(arg)->Set(1);
        return 0;
      }, 40, 0, reinterpret_cast<uintptr_t>(flag.get())));
      setter.Resume();
      // Joining first means the setter never touches a flag that is being closed or freed.
      setter.Join();  // the set is done before the flag may go away
    }
    switch (how) {
      case kDestroy:
        EXPECT_TRUE(flag->Destroy());
        EXPECT_EQ(flag->WaiterCount(), 0u);
        EXPECT_EQ(flag->Pattern(), 0u);
        break;
      case kBuild:
        EXPECT_TRUE(flag->Build(2, 0));
        EXPECT_EQ(flag->WaiterCount(), 0u) << "the new events have no waiters";
        EXPECT_FALSE(flag->Check(3)) << "a waiter of the old events left the new pattern alone";
        break;
      case kDelete:
        // The destructor path must also wake the waiters and wait for them to leave before the
        // memory goes.
        flag.reset();
        break;
    }
    w.JoinAll();
    EXPECT_EQ(w.returned.load(), Waiters::kCount) << round;
    // With a racing Set a waiter may answer true, so only the return count is checked there.
    if (!racingSet) {
      EXPECT_EQ(w.answeredTrue.load(), 0) << round;
    }
  }
}

TEST(REventFlag, WaitersAndClosesRaceWithoutHarm) {
  // Threads wait, set and clear while the main thread rebuilds and destroys
  // the flag under them: every wait ends, nothing is touched after it is freed.
  static REventFlag f;
  ASSERT_TRUE(f.Build(2, 0));
  static std::atomic<bool> stop;
  stop = false;
  auto waiter = [](uintptr_t) -> u32 {
    while (!stop.load()) f.Wait(3);
    return 0;
  };
  auto setter = [](uintptr_t) -> u32 {
    while (!stop.load()) {
      f.Set(1);
      f.Clear(1);
      sched_yield();
    }
    return 0;
  };
  RThread threads[4];
  for (int i = 0; i < 4; ++i) {
    // Unary + turns each captureless lambda into a function pointer, so both arms of ?: share a
    // type.
    ASSERT_TRUE(threads[i].Create(i < 3 ? +waiter : +setter, 40, 0, 0));
    threads[i].Resume();
  }
  for (int i = 0; i < 300; ++i) {
    // Odd iterations destroy the flag and even ones rebuild it.
    if (i % 2) {
      f.Destroy();
    } else {
      f.Build(2, 0);
    }
    sched_yield();
  }
  stop = true;
  // Wake whoever still waits: Destroy releases them and the flag stays
  // destroyed, so their next Wait returns at once.
  f.Destroy();
  // Every Join succeeding shows that no thread was left blocked.
  for (RThread& t : threads) EXPECT_TRUE(t.Join());
  EXPECT_EQ(f.WaiterCount(), 0u);
}

TEST(RJobThread, JobsRunAtOnceOnTheCallersThread) {
  // Static so the captureless job lambda can compare against it.
  static pthread_t caller;
  caller = pthread_self();
  struct Job {
    int in;
    int out;
    bool sameThread;
  } job{5, 0, false};
  auto proc = [](uintptr_t arg) -> u32 {
    Job* j = reinterpret_cast<Job*>(arg);
    j->out = j->in * 2;
    j->sameThread = pthread_equal(pthread_self(), caller) != 0;
    return static_cast<u32>(j->in + 100);
  };
  RJobThread& runner = GetJobThread();
  runner.Init(proc, 65, 8192);
  // AddJob runs proc inline and returns its result: 5 + 100 = 105.
  EXPECT_EQ(runner.AddJob(reinterpret_cast<uintptr_t>(&job)), 105u);
  EXPECT_EQ(job.out, 10);
  EXPECT_TRUE(job.sameThread);
  EXPECT_EQ(runner.LoadingIconDelay(), 0.0f);
  runner.Destroy();

  AssertRecorder rec;
  RJobThread idle;
  // A runner never given Init returns 0 and records one assertion.
  EXPECT_EQ(idle.AddJob(1), 0u);
  EXPECT_EQ(rec.count(), 1u);
}

TEST(RSemaphore, CountsWithinItsMaximum) {
  RSemaphore s;
  EXPECT_FALSE(s.Wait());
  // An initial count of 3 above a maximum of 2 is refused, as is a maximum of 0.
  EXPECT_FALSE(s.Create(nullptr, 3, 2));
  EXPECT_FALSE(s.Create(nullptr, 0, 0));
  ASSERT_TRUE(s.Create("sem", 1, 2));
  EXPECT_FALSE(s.Create("sem", 1, 2));
  EXPECT_TRUE(s.Wait());
  // After the Wait the count is 0. Releasing 2 reaches the maximum, so releasing 1 more fails.
  EXPECT_TRUE(s.Release(2));
  EXPECT_FALSE(s.Release(1));
  EXPECT_TRUE(s.Wait());
  EXPECT_TRUE(s.Wait());
  s.Destroy();
  EXPECT_FALSE(s.IsCreated());
}
