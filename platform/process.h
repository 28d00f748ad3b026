// Child processes started from an argument list (never through a shell), polled without blocking.
#pragma once
#include <string>
#include <vector>

struct PlatformProcess;  // opaque

// Starts args[0] (a path, or a name looked up on PATH) with the given arguments; standard input
// is /dev/null, standard output and error are inherited unless `capture_stdout` is set, in which
// case standard output goes to a pipe read by platform_process_read_stdout. Null when it cannot start.
PlatformProcess* platform_process_spawn(const std::vector<std::string>& args, bool capture_stdout = false);
// Non-blocking: true once the child has ended, with its exit code in *code (-1 after a signal).
// With block set, waits for the end.
bool platform_process_wait(PlatformProcess* process, bool block, int* code);
// With capture_stdout: reads everything the child writes until it closes its output (blocks).
std::string platform_process_read_stdout(PlatformProcess* process);
// Frees the handle. A child still running is left running (it is not killed or waited for).
void platform_process_destroy(PlatformProcess* process);
// Ends a running child at once (SIGKILL); used by tests and the dialog's clean-up.
void platform_process_kill(PlatformProcess* process);
// This process's id.
unsigned long platform_process_id();
// True while a process with this id exists (also one of another user's).
bool platform_process_running(unsigned long id);
