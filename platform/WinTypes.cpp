/*
 * Compile-time checks that LONG, DWORD and WCHAR have their Windows sizes.
 */
#include "WinTypes.h"

static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4, "Windows long is 32 bits");
static_assert(sizeof(WCHAR) == 2, "wide characters are 16-bit");
