// Threads and synchronisation: messages and their queues, the reference-counted Thread, the named mutex.
#pragma once
#include <cstdint>

#include "core/critical_section.h"
#include "core/deque.h"
#include "core/string_buffer.h"
#include "core/thread_registry.h"

// One message: four words and a text. Copies copy the text; a move takes its buffer and
// leaves the source's text empty.
struct GenericCommand {
  uint32_t command = 0;
  uint32_t flag = 0;
  uint32_t third = 0;
  uint32_t fourth = 0;
  String text;
};

VQ_ELEMENT_TYPE_NAME(GenericCommand, "class GenericCommand")

// A first-in first-out queue of messages that one thread waits on. A semaphore of one
// count and the signalled flag form an auto-reset event: a post sets it, a TryTake that
// finds the queue empty clears it, Wait blocks until it is set without clearing it.
// Locks are taken in one order only, the queue lock before the signal lock.
class MessageQueue {
public:
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  void Post(const GenericCommand& command);
  // Takes the command's text; the command's words are left as they were.
  void PostMove(GenericCommand& command);
  // The fourth word is 0.
  void PostValues(uint32_t command, uint32_t flag, uint32_t third, String text);
  void PostText(uint32_t command, const char* text);
  // The front message into out (its text taken), true; on an empty queue the event is
  // cleared before the queue lock is left, out untouched, false.
  bool TryTake(GenericCommand& out);
  void Signal();
  void Reset();
  // Blocks until the queue is signalled; leaves it signalled.
  void Wait();

private:
  HANDLE semaphore_ = nullptr;
  CriticalSection signalLock_;
  bool signalled_ = true;
  CriticalSection queueLock_;
  Deque<GenericCommand> queue_;
};

// Values of Thread::Start; any other value means normal.
enum ThreadPriority {
  kThreadPriorityIdle = 0,
  kThreadPriorityLowest = 1,
  kThreadPriorityBelowNormal = 2,
  kThreadPriorityNormal = 3,
  kThreadPriorityAboveNormal = 4,
  kThreadPriorityHighest = 5,
  kThreadPriorityTimeCritical = 6,
};

// A Windows thread that runs a derived class's Run, with two message queues. The
// creator holds one reference from construction; Start adds the running thread's, which
// is dropped when Run returns; the object deletes itself when both are gone, on
// whichever thread drops the last. The thread handle stays open until then, so that
// WaitForEnd never waits on a closed (or recycled) handle.
class Thread {
public:
  Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Ends a thread that is still running on another thread (exit code 0).
  virtual ~Thread();
  // No kind of thread fills this slot: calling it is an internal error.
  virtual void Unsupported();
  // After Run (or a failed Start): marks the thread finished and drops its reference.
  virtual void OnExit();
  // Before the Windows thread is created: adds the running thread's reference.
  virtual void OnStart();
  // The thread's work, which sets the exit code; the base version is an internal error.
  virtual void Run();

  // A ThreadPriority. False, after OnExit, when the Windows thread could not be created.
  bool Start(int priority);
  void Release();
  // Returns at once when the thread has ended or never started.
  void WaitForEnd();

  // The command queue, which others post to and the thread takes from.
  void Post(const GenericCommand& command) { commands_.Post(command); }
  void PostText(uint32_t command, const char* text) { commands_.PostText(command, text); }
  bool TryTake(GenericCommand& out) { return commands_.TryTake(out); }
  MessageQueue& Commands() { return commands_; }
  MessageQueue& Replies() { return replies_; }

  String& Name() { return name_; }
  uint32_t ExitCode() const { return exitCode_; }
  DWORD StartTick() const { return startTick_; }
  bool IsFinished() const { return finished_; }
  // The Windows thread, or null before the first Start.
  HANDLE Handle();

protected:
  void SetExitCode(uint32_t code) { exitCode_ = code; }

private:
  static unsigned __stdcall Entry(void* object);

  uint32_t magic_;
  String name_;
  CriticalSection lock_;
  volatile LONG references_ = 1;
  HANDLE handle_ = nullptr;
  DWORD threadId_ = 0;
  volatile uint32_t exitCode_ = 0;
  DWORD startTick_ = 0;
  MessageQueue replies_;
  MessageQueue commands_;
  volatile bool finished_ = false;
};

// A named Windows mutex and whether this object holds it.
class NamedMutex {
public:
  NamedMutex() = default;
  ~NamedMutex() { Close(); }
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Releases and closes a mutex held before. False for an empty name, when no mutex can be
  // had, and when ownership was asked but the mutex already existed (the handle is then
  // kept, not held: Wait can take it later).
  bool Create(const char* name, bool takeOwnership);
  // True when held or taken within the time (also from an owner that ended holding it).
  bool Wait(DWORD milliseconds);
  void Release();
  void Close();
  bool IsHeld() const { return held_; }

private:
  HANDLE handle_ = nullptr;
  bool held_ = false;
};

// Small process helpers; each ignores a null handle.
inline HANDLE CurrentThreadHandle() { return GetCurrentThread(); }
inline DWORD CurrentThreadId() { return GetCurrentThreadId(); }
inline LONG AtomicIncrement(volatile LONG* counter) { return InterlockedIncrement(counter); }
inline LONG AtomicDecrement(volatile LONG* counter) { return InterlockedDecrement(counter); }
void CloseHandleQuietly(HANDLE handle);
void WaitWithoutLimit(HANDLE handle);
void ResumeThreadQuietly(HANDLE handle);
