// Stands in for the Windows user and computer names: the user is the effective user's entry in
// the password database, the computer is the host name up to its first dot.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

// On success *size is the length with the terminator. A short buffer gives FALSE with
// ERROR_INSUFFICIENT_BUFFER and the size needed in *size.
BOOL GetUserNameA(LPSTR buf, DWORD* size);

// On success *size is the length without the terminator. A short buffer gives FALSE with
// ERROR_BUFFER_OVERFLOW and the size needed (with the terminator) in *size.
BOOL GetComputerNameA(LPSTR buf, DWORD* size);
