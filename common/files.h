// Files and programs: data files opened by number (the lock among them), file removal, writing a
// whole file from a byte block, starting a program file, and the plain sleep.
#pragma once
#include <stdint.h>

typedef uint32_t FileNumber;   // 0 is no file

// OpenMode 1 read, 2 write, 3 read and write (all of an existing file), 4 create or empty then
// write, 5 create when missing and write, 6 create when missing, read and write.
// ShareMode 1 others read and write, 2 others write, 3 others read, 4 exclusive.
// The handle is inheritable and never allows deletion. 0 on any failure.
FileNumber OpenDataFile(const char* name, int mode = 3, int share = 1);
void CloseDataFile(FileNumber number);
// True when the last failed OpenDataFile of the process met a file that another process holds,
// as opposed to one that nobody can open at all. One record for the whole process: the programs
// open files on their main thread only.
bool LastOpenMetHolder();
// Used by EndProgram: closes every file still open, in the order of opening.
void CloseAllDataFiles();

bool RemoveFile(const char* path);
void Delay(int32_t milliseconds);

// A constant byte block as programs carry it: a dimension count (1), the length, the bytes.
struct ByteSet {
    uint32_t dimensions;
    uint32_t length;
    unsigned char bytes[1];
};
// Replaces the file at the path with exactly the bytes of the set (the two words stay behind).
bool WriteBytesToFile(const char* path, const ByteSet& bytes);
// Starts the program file at exactly this path with no arguments, no inherited handles, the
// caller's environment and current directory. `wait` waits for it to end. showState < 0: normal.
bool RunProgram(const char* path, bool wait, int showState = -1);
