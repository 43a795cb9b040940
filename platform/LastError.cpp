/*
 * Keeps one last-error number per thread and translates error numbers both ways: a Linux errno
 * goes to the nearest Windows number, and a Windows number goes to the fixed English text that
 * FormatMessage would give. GetLastError and SetLastError only read and write the calling thread's
 * slot, so an error set on one thread is never seen by another.
 */
#include "LastError.h"

#include <cerrno>

namespace
{
// Each thread's slot starts at ERROR_SUCCESS, so a thread that has set nothing reads 0.
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD code)
{
    lastError = code;
}

DWORD ErrorFromErrno(int err)
{
    // Several errno values fold into one Windows number, so the mapping cannot be run backwards:
    // EACCES, EPERM and EROFS all come back as ERROR_ACCESS_DENIED.
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    // A result too long for its buffer (ERANGE) and a name too long (ENAMETOOLONG) both read as a
    // buffer that is too small.
    case ERANGE:
    case ENAMETOOLONG:
        return ERROR_INSUFFICIENT_BUFFER;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    // An interrupted system call reads as an operation that was cancelled.
    case EINTR:
        return ERROR_CANCELLED;
    // Any errno not listed above, such as EEXIST, comes back as ERROR_ACCESS_DENIED.
    default:
        return ERROR_ACCESS_DENIED;
    }
}

const char* SystemErrorText(DWORD code)
{
    // Every text is a string literal, so the returned pointer stays valid for the whole process
    // and must not be freed or changed.
    switch (code) {
    case ERROR_SUCCESS:
        return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND:
        return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND:
        return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED:
        return "Access is denied.";
    case ERROR_INVALID_HANDLE:
        return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "Not enough memory resources are available to process this command.";
    case ERROR_WRITE_FAULT:
        return "The system cannot write to the specified device.";
    case ERROR_NOT_SUPPORTED:
        return "The request is not supported.";
    case ERROR_BAD_NETPATH:
        return "The network path was not found.";
    case ERROR_BAD_NET_RESP:
        return "The specified server cannot perform the requested operation.";
    case ERROR_BAD_NET_NAME:
        return "The network name cannot be found.";
    case ERROR_INVALID_PARAMETER:
        return "The parameter is incorrect.";
    case ERROR_BUFFER_OVERFLOW:
        return "The file name is too long.";
    case ERROR_DISK_FULL:
        return "There is not enough space on the disk.";
    case ERROR_INSUFFICIENT_BUFFER:
        return "The data area passed to a system call is too small.";
    case ERROR_MOD_NOT_FOUND:
        return "The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND:
        return "The specified procedure could not be found.";
    case ERROR_MAX_THRDS_REACHED:
        return "No more threads can be created in the system.";
    case ERROR_ALREADY_EXISTS:
        return "Cannot create a file when that file already exists.";
    case ERROR_FILE_TOO_LARGE:
        return "The file size exceeds the limit allowed and cannot be saved.";
    case ERROR_MORE_DATA:
        return "More data is available.";
    // The Windows Sockets numbers (WinSock.h) that say why a connection was not made.
    case 10060:
        return "The connection timed out.";
    case 10061:
        return "The connection was refused.";
    case 10065:
        return "The host cannot be reached.";
    case 10051:
        return "The network cannot be reached.";
    case ERROR_NO_MORE_ITEMS:
        return "No more data is available.";
    case ERROR_BADDB:
        return "The configuration registry database is corrupt.";
    case ERROR_CANCELLED:
        return "The operation was canceled by the user.";
    case ERROR_TIMEOUT:
        return "This operation returned because the timeout period expired.";
    case ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION:
        return "The requested operation requires an interactive window station.";
    // This is the number that Library.h defines as ERROR_DLL_INIT_FAILED, which LoadLibrary
    // reports when a library's entry point refuses to attach.
    case 1114L:
        return "A dynamic link library (DLL) initialization routine failed.";
    case 1801L:
        return "The printer name is invalid.";
    // Numbers from LastError.h that have no case here, such as ERROR_BAD_EXE_FORMAT and
    // ERROR_RESOURCE_NAME_NOT_FOUND, end up with this text.
    default:
        return "Unknown error.";
    }
}
