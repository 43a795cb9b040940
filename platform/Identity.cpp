/*
 * Answers the Windows user-name and computer-name calls from the password database and the host
 * name, each first asking its failure hook so that a test can make it fail with a stored error.
 */
#include "Identity.h"

#include "FaultHooks.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>


namespace
{

BOOL fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}


} // namespace

BOOL GetUserNameA(LPSTR buf, DWORD* size)
{
    if (!size)
        return fail(ERROR_INVALID_PARAMETER);
    if (PlatformFaulted("identity.user"))
        return FALSE;
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> scratch(hint > 0 ? static_cast<size_t>(hint) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    int rc = ::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found);
    if (rc != 0 || !found)
        return fail(rc ? ErrorFromErrno(rc) : ERROR_FILE_NOT_FOUND);
    size_t need = std::strlen(found->pw_name) + 1;
    if (!buf || *size < need) {
        *size = static_cast<DWORD>(need);
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buf, found->pw_name, need);
    *size = static_cast<DWORD>(need);
    return TRUE;
}

BOOL GetComputerNameA(LPSTR buf, DWORD* size)
{
    if (!size)
        return fail(ERROR_INVALID_PARAMETER);
    if (PlatformFaulted("identity.computer"))
        return FALSE;
    char host[256] = {};
    // One byte is kept back and the buffer starts zeroed, so the name stays terminated even when
    // it is cut short.
    if (::gethostname(host, sizeof host - 1) != 0)
        return fail(ErrorFromErrno(errno));
    std::string name(host);
    // Only the part before the first dot is kept, so "alpha.beta" gives "alpha"; a name without a
    // dot is kept whole.
    name = name.substr(0, name.find('.'));
    if (!buf || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        return fail(ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(buf, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}
