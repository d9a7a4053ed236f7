#pragma once

#include <functional>

// The program entry's work: title, main window, message loop. Returns 0 on every path.
int TovalyMain();

// Tests: runs inside the main window's creation, to make it fail.
void SetFormCreationHookForTests(std::function<void()> hook);
void RunFormCreationHook();
// Tests: runs once the main window is shown, inside the message loop.
void SetShownHookForTests(std::function<void()> hook);
