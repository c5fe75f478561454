#pragma once
// The Win32 main loop's interface thread: the thread whose messages run the work of
// platform/system/main_loop.h. It is the first thread that runs the loop, gives work to a
// worker (background_work.h) or calls ClaimInterfaceThread; what is handed over before then,
// timers too, waits for it.

namespace kru {

// Makes the calling thread the interface thread unless there is one already.
void ClaimInterfaceThread();

// True on the interface thread.
bool OnInterfaceThread();

// Runs the RunWhenIdle work waiting now (not what it adds meanwhile), as handling every
// pending event does; false when none was waiting.
bool RunWaitingIdleWork();

}  // namespace kru
