// The message pumps that keep the single-threaded program answering during long work, and the busy cursor.
#pragma once
#include "core/platform.h"

// One message of the window (null: the thread) translated and dispatched; false when none was queued.
bool PumpOneMessage(HWND window);
// The same, but input messages are taken and dropped until another message or an empty queue.
bool PumpOneNonInputMessage(HWND window);
// Non-client mouse, keyboard and mouse messages, and the registered input ids when set.
bool IsInputMessage(UINT message);
// Two further message ids taken as input (0 none).
void SetRegisteredInputMessages(UINT first, UINT second);

// At most this many messages in one pass: a window that posts to itself can't hold the run.
constexpr int kMaxMessagesPerPass = 100;
// Dispatches for the whole thread until the quit flag is set, the queue is empty or a pass
// is full; the count dispatched.
int PumpMessages();
int PumpMessagesDiscardingInput();
// Passes of PumpMessagesDiscardingInput until the time has passed (0: one pass); an idle
// pass sleeps 25 ms, 2 ms longer after each further idle one, at most 100 ms. The total.
int PumpMessagesFor(DWORD milliseconds);
// One bounded pass over the thread's queue: true when a WM_QUIT or WM_DESTROY was dispatched,
// else the quit flag.
bool PumpPendingMessages();
// When set, every pump stops at once.
void SetPumpQuit(bool quit);

// The sleep of PumpMessagesFor's idle passes; tests put a recorder in. Null restores Sleep.
using PumpSleepFn = void (*)(DWORD milliseconds);
void SetPumpSleep(PumpSleepFn sleep);

// The busy count: while above 0 the wait cursor shows.
void BeginBusyCursor();
// Lowers a positive count; at 0 the remembered normal cursor shows again.
void EndBusyCursor();
int BusyCount();
// A non-null cursor becomes the normal one; shown unless busy (then the wait cursor).
void SetCursorShape(HCURSOR cursor);
HCURSOR NormalCursor();
// A predefined cursor (IDC_WAIT 32514, IDC_ARROW 32512).
HCURSOR LoadSystemCursor(int id);
