// What every program does before anything else. Descriptors 0-2 are made to exist, so that no
// file or socket opened later takes a standard stream's place (a listing written into the
// server's connection); a stream that was closed stays unusable (its reads and writes fail) and
// the program can say so. SIGXFSZ is ignored, so that a file-size limit is one more write failure
// (EFBIG) that the writer reports, not a silent death.
#pragma once

void startProcess();

// Whether descriptor fd (0, 1 or 2) was closed when the process started.
bool standardStreamWasClosed(int fd);

// The name the program was started under, without its folder, for the head of its messages
// ("xnls: ...").
const char* ProgramName();
