// Thread: the reference-counted Windows thread with its queues, and the small process helpers.
#include "system/vq_thread.h"

#include "core/fatal.h"

#include <process.h>

namespace {

constexpr uint32_t kThreadMagic = 0xA74E16BD;

// Indexed by ThreadPriority.
constexpr int kWindowsPriorities[] = {
    THREAD_PRIORITY_IDLE,
    THREAD_PRIORITY_LOWEST,
    THREAD_PRIORITY_BELOW_NORMAL,
    THREAD_PRIORITY_NORMAL,
    THREAD_PRIORITY_ABOVE_NORMAL,
    THREAD_PRIORITY_HIGHEST,
    THREAD_PRIORITY_TIME_CRITICAL,
};

// A new thread already runs at normal priority, so normal itself makes no call.
void ApplyPriority(HANDLE thread, int priority) {
  if (priority == kThreadPriorityNormal) return;
  bool known = priority >= kThreadPriorityIdle && priority <= kThreadPriorityTimeCritical;
  SetThreadPriority(thread, known ? kWindowsPriorities[priority] : THREAD_PRIORITY_NORMAL);
}

}  // namespace

Thread::Thread() : magic_(kThreadMagic) {}

// The last reference may be dropped by the thread itself, from OnExit, and a finished
// thread's handle is still open: ending either would cut short a thread that is about
// to return its exit code.
Thread::~Thread() {
  HANDLE handle;
  bool runsElsewhere;
  {
    CriticalSectionLock hold(lock_);
    handle = handle_;
    handle_ = nullptr;
    runsElsewhere = !finished_ && threadId_ != GetCurrentThreadId();
  }
  // Termination completes asynchronously; until it has, the thread could still touch this object.
  if (handle != nullptr && runsElsewhere && TerminateThread(handle, 0)) WaitWithoutLimit(handle);
  CloseHandleQuietly(handle);
  magic_ = 0;
}

void Thread::Unsupported() { InternalFatalError(VQ_MODULE_THREAD, 463); }

void Thread::OnExit() {
  {
    CriticalSectionLock hold(lock_);
    finished_ = true;
  }
  Release();
}

void Thread::OnStart() {
  AtomicIncrement(&references_);
  finished_ = false;
  startTick_ = GetTickCount();
}

void Thread::Run() { InternalFatalError(VQ_MODULE_THREAD, 491); }

bool Thread::Start(int priority) {
  OnStart();
  unsigned id = 0;
  HANDLE handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Entry, this, CREATE_SUSPENDED, &id));
  if (handle == nullptr) {
    OnExit();
    return false;
  }
  CrashExemptThreads().Remove(id);
  {
    CriticalSectionLock hold(lock_);
    CloseHandleQuietly(handle_);  // a finished earlier run's
    handle_ = handle;
    threadId_ = id;
  }
  ApplyPriority(handle, priority);
  ResumeThreadQuietly(handle);
  return true;
}

void Thread::Release() {
  if (AtomicDecrement(&references_) == 0) delete this;
}

// The caller holds a reference, and the handle stays open while one is held.
void Thread::WaitForEnd() { WaitWithoutLimit(Handle()); }

HANDLE Thread::Handle() {
  CriticalSectionLock hold(lock_);
  return handle_;
}

// The exit code is read before OnExit, which may drop the last reference.
unsigned __stdcall Thread::Entry(void* object) {
  Thread* thread = static_cast<Thread*>(object);
  thread->Run();
  unsigned code = thread->exitCode_;
  thread->OnExit();
  return code;
}

void CloseHandleQuietly(HANDLE handle) {
  if (handle != nullptr) CloseHandle(handle);
}

void WaitWithoutLimit(HANDLE handle) {
  if (handle != nullptr) WaitForSingleObject(handle, INFINITE);
}

void ResumeThreadQuietly(HANDLE handle) {
  if (handle != nullptr) ResumeThread(handle);
}
