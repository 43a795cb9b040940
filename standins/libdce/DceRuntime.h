// The DCE runtime's calls as the login utility binds them: by ordinal, from "libdce.dll".
// Every call ends with a status out-value, 0 for success; flags, results and statuses are
// 32-bit as the runtime defines them.
#pragma once

#include <cstddef>

extern "C" {

typedef unsigned int DceStatus;
typedef void* DceLoginContext;

// The password record of a validation, fields in the runtime's order.
struct DcePasswordRecord {
    int version;          // 1
    void* pepper;         // null
    int keyType;          // DCE_KEY_TYPE_PLAIN
    const char* password; // plain text
};

typedef int (*DceSetupIdentityProc)(const char* name, unsigned flags, DceLoginContext* context,
                                    DceStatus* status);
typedef int (*DceValidateIdentityProc)(DceLoginContext context, DcePasswordRecord* password,
                                       int* resetPassword, int* authenticationSource,
                                       DceStatus* status);
typedef int (*DceCertifyIdentityProc)(DceLoginContext context, DceStatus* status);
typedef void (*DceSetContextProc)(DceLoginContext context, DceStatus* status);
typedef void (*DceStatusTextProc)(DceStatus value, char* text, int* status);
}

enum : unsigned {
    DCE_ORDINAL_SETUP_IDENTITY = 875,
    DCE_ORDINAL_VALIDATE_IDENTITY = 879,
    DCE_ORDINAL_CERTIFY_IDENTITY = 858,
    DCE_ORDINAL_SET_CONTEXT = 873,
    DCE_ORDINAL_STATUS_TEXT = 202,
};

inline constexpr int DCE_KEY_TYPE_PLAIN = 1;
// The size of a status text buffer, terminator included.
inline constexpr std::size_t DCE_STATUS_TEXT_LENGTH = 160;
