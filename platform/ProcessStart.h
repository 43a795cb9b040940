// What every program of the system does before anything else. Descriptors 0-2 are made to
// exist, so that no file or socket opened later takes a standard stream's place (a listing
// written into the server's connection); a stream that was closed stays unusable (its reads and
// writes fail) and the program can say so. A file-size limit is one more write failure (EFBIG)
// that the writer reports, not a silent death. Running out of memory ends as OutOfMemory.h says.
//
// This is a program's own start: the platform library does it as it loads only in a process
// whose executable links ProgramStart (every program of the system does), before any library of
// the system builds its first object. A host that loads the library by name or links it (a Java
// VM, a print host's plug-in) keeps its descriptors, signal dispositions and handlers as they
// were. Signals are caught by a handler that does nothing rather than ignored, so that a program
// started from here (a command run for the server, the help viewer) begins with the default
// dispositions, as a caught signal is reset by exec and an ignored one is inherited.
#pragma once

// Sets up the process as the head comment says; once, however often it is called.
void startProcess();

// A write to a pipe whose reader has gone fails (EPIPE) instead of ending the process, for a
// program that must say what was done although nobody read of it.
void catchBrokenPipe();

// Whether descriptor fd (0, 1 or 2) was closed when the process started.
bool standardStreamWasClosed(int fd);

// The name the program was started under, without its folder, for the head of its messages
// ("xnls: ...").
const char* ProgramName();
