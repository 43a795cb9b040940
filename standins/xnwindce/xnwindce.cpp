// Stand-in for the DCE glue library "xnwindce.dll": an impersonation context for a server's
// DCE binding and the caller's DCE identity. The functions are linked under placeholder names
// of the same length as the decorated names the client resolves (no "?": the assembler takes
// none in a symbol that coverage counters are named after), and renamed after the link
// (see elfrename.cpp).
#include <cstdlib>

#include "Str.h"

int getImpersonationContext(const Str& binding, Str& context) __asm__(
    "_getImpersonationContext__YAHABVStr__AAV1__Z");
int getDceId(Str& identity) __asm__("_getDceId__YAHAAVStr___Z");

__attribute__((visibility("default"))) int getImpersonationContext(const Str& binding, Str& context)
{
    context = "impersonation:";
    context += binding;
    return 0;
}

// The identity comes from XNWINDCE_DCE_ID so that, by default, requests carry none.
__attribute__((visibility("default"))) int getDceId(Str& identity)
{
    const char* id = std::getenv("XNWINDCE_DCE_ID");
    identity = id ? id : "";
    return 0;
}
