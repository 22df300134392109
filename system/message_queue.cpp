// MessageQueue: a locked deque of messages with an auto-reset event made of a semaphore and a flag.
#include "system/vq_thread.h"

namespace {

// The words copied, the text's buffer handed over.
void MoveMessage(GenericCommand& to, GenericCommand& from) {
  to.command = from.command;
  to.flag = from.flag;
  to.third = from.third;
  to.fourth = from.fourth;
  to.text.Take(from.text);
}

}  // namespace

MessageQueue::MessageQueue() : semaphore_(CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

MessageQueue::~MessageQueue() { CloseHandleQuietly(semaphore_); }

// The signal comes after the queue lock is left: a waiter woken by it finds the message.
void MessageQueue::Post(const GenericCommand& command) {
  {
    CriticalSectionLock hold(queueLock_);
    queue_.Append(command);
  }
  Signal();
}

void MessageQueue::PostMove(GenericCommand& command) {
  {
    CriticalSectionLock hold(queueLock_);
    MoveMessage(*queue_.PushBack(), command);
  }
  Signal();
}

void MessageQueue::PostValues(uint32_t command, uint32_t flag, uint32_t third, String text) {
  GenericCommand message;
  message.command = command;
  message.flag = flag;
  message.third = third;
  message.text.Take(text);
  PostMove(message);
}

void MessageQueue::PostText(uint32_t command, const char* text) { PostValues(command, 0, 0, String(text)); }

// Reset happens under the queue lock: a post can't slip in between the empty check and
// the reset, so a waiter never sleeps on a queue that holds a message.
bool MessageQueue::TryTake(GenericCommand& out) {
  CriticalSectionLock hold(queueLock_);
  GenericCommand* front = queue_.TryAt(0);
  if (front == nullptr) {
    Reset();
    return false;
  }
  MoveMessage(out, *front);
  queue_.PopFront();
  return true;
}

void MessageQueue::Signal() {
  CriticalSectionLock hold(signalLock_);
  if (signalled_) return;
  signalled_ = true;
  ReleaseSemaphore(semaphore_, 1, nullptr);
}

// A waiter may hold the count for a moment: the reset then waits until it is given back.
void MessageQueue::Reset() {
  CriticalSectionLock hold(signalLock_);
  if (!signalled_) return;
  signalled_ = false;
  WaitWithoutLimit(semaphore_);
}

void MessageQueue::Wait() {
  if (semaphore_ == nullptr) return;
  WaitForSingleObject(semaphore_, INFINITE);
  ReleaseSemaphore(semaphore_, 1, nullptr);
}
