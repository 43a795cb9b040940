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
// spooler.getjob, spooler.setjob, threads.create, threads.resume.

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
