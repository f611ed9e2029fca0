#include "runtime.h"

// The process entry: no C runtime start-up, so the programs stay small and start fast.
extern "C" void RuntimeStart() {
    InitRuntime();
    EndProgram(ProgramEntry());
}
