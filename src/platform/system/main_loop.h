#pragma once
// Work for later on the interface thread's main loop.

#include <functional>

namespace kru {

// Runs `work` once the main loop is idle.
void RunWhenIdle(std::function<void()> work);

// Runs `work` soon on the main loop's thread, at normal priority; callable from any thread.
void RunOnMainLoop(std::function<void()> work);
// Runs `work` once after `milliseconds`; the number it returns cancels it until then.
unsigned RunAfter(unsigned milliseconds, std::function<void()> work);
void CancelRunAfter(unsigned id);

// Waits for the next event of the main loop and handles it.
void RunMainLoopOnce();

}  // namespace kru
