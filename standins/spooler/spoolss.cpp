// The "spoolss.dll" stand-in: the two security-context calls a port monitor binds by name. They
// change nothing here; each call is recorded as a line in the file named by "XN_SPOOLSS_LOG"
// when that is set, so a test can see what the monitor asked for.
#include "LastError.h"
#include "WinTypes.h"

#include <cstdio>
#include <cstdlib>

namespace
{

// What RevertToPrinterSelf hands out: the client's context, to be given back.
int clientToken;

void record(const char* line)
{
    const char* path = std::getenv("XN_SPOOLSS_LOG");
    if (!path || !*path)
        return;
    if (std::FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s\n", line);
        std::fclose(log);
    }
}

} // namespace

extern "C" HANDLE RevertToPrinterSelf()
{
    record("RevertToPrinterSelf");
    return &clientToken;
}

extern "C" BOOL ImpersonatePrinterClient(HANDLE token)
{
    record(token == &clientToken ? "ImpersonatePrinterClient client" : "ImpersonatePrinterClient");
    return TRUE;
}
