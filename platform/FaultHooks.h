#pragma once

// One table of failure hooks for the platform services, in the manner of a table of overridable
// system calls: each service step has a named entry ("winsock.connect", "library.load", ...)
// that a test arms with an error number and a count. The service asks the table before doing
// the real work and, when the entry fires, reports the stored number in its own way: WinSock as
// its last error, the registry as its LONG result, the others through SetLastError.
//
// Entries: winsock.startup, winsock.socket, winsock.connect, winsock.bind, winsock.send,
// winsock.recv, winsock.lookup (host look-ups by name and by address), library.load,
// identity.user, identity.computer, registry.read, registry.write, spooler.open,
// spooler.getjob, spooler.setjob, threads.create, threads.resume, memory.allocate (an
// allocation of the client library's Java bridge; the subject names the site: "QueryManager",
// "QueryManager.attribute", "JobPage", "IdentifierStrings", "attribute", "documentAttributes").
//
// A process that cannot call in, a Java VM above all, is armed from its environment: the
// variable "XN_FAIL_AT" holds entries "NAME[#N][:SUBJECT]" separated by commas, each making
// the N-th use of the step (the first without "#N"), about that subject when one is given,
// fail once with ENOMEM. It is read at the first use of the table; an entry it does not
// understand (no such hook, N not a whole number from 1) is said once on standard error and
// ignored, the others armed.

// The next `times` uses of the step `name` fail with `error`; a negative `times` keeps failing
// until cleared. With a `subject` only uses about that subject fail (library.load: the file
// name as given to LoadLibrary). An unknown name is a fault of the test and aborts it.
// C linkage so that a tool can find it by name in the loaded layer without linking it.
extern "C" void PlatformFailNext(const char* name, int error, int times = 1,
                                 const char* subject = nullptr);

// Disarms every entry and forgets how often each fired.
extern "C" void PlatformClearFailures();

// How many uses of `name` have failed since it was last armed.
int PlatformFailures(const char* name);

// For the services: the error number when the step fails now, else 0.
int PlatformFault(const char* name, const char* subject = nullptr);

// For the services that report through SetLastError: true (and the last error set) when the
// step fails now.
bool PlatformFaulted(const char* name, const char* subject = nullptr);

// A test's hold on one step of another process, so that a race between two processes can be
// played out in a fixed order. The variable "XN_HOLD_AT", "POINT:FOLDER" or "POINT#N:FOLDER",
// names the point and the N-th time it is reached (the first without "#N"); there the process
// writes the point's name and a line break into the FIFO FOLDER/held, and then waits until a
// line, or the end, comes from the FIFO FOLDER/release. Without the variable, or at any other
// point or time, the call does nothing; it does nothing either when nobody reads FOLDER/held
// (the process is not held by a test), and a value it does not understand is said once on
// standard error.
// Points: "enumports.sized" (the monitor has answered an enumeration with the size it needs),
// "addport.named" (the port-name dialog has ended with a name, the port is not made yet),
// "log.measured" (a bounded log was found full, before its lock is asked for), "log.rotating"
// (the log is about to be renamed to its older copy, under its lock), "store.written" (a
// registry or profile file's temporary copy is written whole and synced, not yet renamed),
// "print.started" (xnspool has added a job, before the document's first byte is read),
// "print.spooled" (its input has ended, the job is not yet handed over), "print.ended" (every
// job ended, before the run does).
void PlatformHoldPoint(const char* name);

// How long a wait for a lock that another program holds goes on before the program says what
// it waits for: the test setting "XN_LOCK_NOTICE_MS" (whole milliseconds from 0), else
// `fallback`. A value it does not understand is said once on standard error and ignored.
long PlatformLockNoticeMilliseconds(long fallback);
