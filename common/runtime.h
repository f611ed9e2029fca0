// Program life: start-up, the exit routine, the end of the program, message boxes and the
// runtime fault. Every program on this runtime defines ProgramEntry; the runtime's start-up
// prepares itself, calls it on the main thread, and ends the program when it returns.
#pragma once

typedef void (*ExitRoutine)();

int ProgramEntry();   // defined by the program

// Prepares the runtime: the heap, OLE, the current directory (the executable's folder) and the
// hidden window that serves EndProgram from other threads. Runs once; later calls do nothing.
void InitRuntime();
void SetExitRoutine(ExitRoutine routine);

// Destroys the program's windows, runs the exit routine once, closes every file still open,
// ends OLE and the process. Never returns. From another thread it asks the main thread to do it
// with this exit code; once the end has begun, that call is dropped and its thread only waits.
[[noreturn]] void EndProgram(int exitCode);

// The box that ends the program after a fault inside the runtime: caption "错误", the error
// icon, then EndProgram(-1) without the exit routine. `number` 0 means no code line.
[[noreturn]] void ReportRuntimeError(const char* message, int number);

// A message box without owner, task-modal unless the flags ask for system-modal; caption
// "信息：" when none is given. Returns 0 (OK) to 6 (No); 0 also when the box fails.
int ShowInfoBox(const char* message, unsigned flags, const char* caption = nullptr);

// True once EndProgram or the runtime fault has begun: no event handler may run from then on.
bool RuntimeIsEnding();

// Does no more than give unused heap memory back; programs may call it at start.
void ReleaseUnusedMemory();
