// Linked into every program of the system and into no library: its mark tells the platform
// library, as it loads, that the process is a program of the system's own, whose start it sets
// up (ProcessStart.h). The executable exports the mark because the library refers to it.
extern "C" {
extern const char xnProgramStart;
const char xnProgramStart = 1;
}
