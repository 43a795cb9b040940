// Logs a user in to DCE through the DCE runtime, whose five calls are bound by ordinal from
// "libdce.dll" on first use.
#pragma once

#include "DceRuntime.h"

// Sets up, validates (with the password as plain text), certifies and makes the process's
// context the login identity of userName. Returns the login context, or null with the reason
// (DCE's text of the failing step's status) in reason, a buffer of DCE_STATUS_TEXT_LENGTH bytes.
DceLoginContext DceLogin(const char* userName, const char* password, char* reason);

// Statuses of setting the context that mean the login failed; any other counts as success.
inline constexpr DceStatus DCE_CONTEXT_FAILURES[] = {0x0DCE80E9, 0x0DCE80EB, 0x0DCE80F0};
