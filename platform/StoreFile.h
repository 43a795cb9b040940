// The text files that stand in for stores of Windows (the registry, profile files): read whole
// from a regular file of bounded size, and replaced whole under a lock file beside them. A
// replacement writes the store's temporary copy (the file + ".tmp", which only the holder of
// the lock writes), syncs it and renames it over the old, so a reader never sees half a file;
// writers in several processes that each hold the lock for their read-modify-write lose
// nothing. A copy that a writer killed meanwhile left is removed by the next one. A new store
// takes the mode of a new file (0666 less the umask); a replaced one keeps its mode, and its
// owner and group where the writer may set them. A store named through symbolic links is the
// file they lead to: it is replaced and locked there, and the links stay.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

// The most a store may hold; a larger file is refused rather than read.
constexpr std::size_t StoreFileLimit = 16u << 20;

// 0, or an errno: ENOENT when there is no file, EINVAL when the path names no regular file (a
// device, a pipe, a folder), EFBIG when the file holds more than StoreFileLimit bytes. With
// `identity`, it receives the status of the file that was read, taken before its content.
int readStoreFile(const std::string& path, std::string& content, struct stat* identity = nullptr);

// Holds the lock file beside the store (the file its links lead to, + ".lock") for one
// read-modify-write; error is 0 or an errno (EINVAL: no regular file stands at the lock's
// name). A lock file is made as the store is (0666 less the umask, the folder's group), and is
// taken by anyone who may read it, so the members of a group that shares a store share its lock.
// A lock that another program holds is waited for; after a short moment (a second) one line on
// standard error says so ("PROGRAM: waiting for FILE.lock, held by another program"). A wait
// that the descriptor named by SetStoreLockWaitEnd ended is EINTR, and the store's change is not
// made.
class StoreFileLock
{
public:
    explicit StoreFileLock(const std::string& path);
    ~StoreFileLock();
    StoreFileLock(const StoreFileLock&) = delete;
    StoreFileLock& operator=(const StoreFileLock&) = delete;

    int error = 0;
    std::string file; // the lock file

    // Why the lock could not be taken, naming the lock file; empty when it is held.
    std::string problem() const;

private:
    int fd = -1;
};

// A program that takes its stop signals on a descriptor of its own names it here (-1: none):
// once it is readable, every wait for a store's lock ends (EINTR).
void SetStoreLockWaitEnd(int descriptor);

// Whether a thread waits now for a store's lock, so that a stop would end that wait.
bool StoreLockWaited();

// Replaces the content of the store whose lock is held with text; 0 or an errno. The old
// content stays on failure (EFBIG also when the file cannot grow, ENOSPC when the disk is
// full), and a text longer than a reader takes (StoreFileLimit) is refused with EFBIG. The
// temporary copy never grants more than the store does: it is given the store's owner, group
// and mode before its first byte. With `problem`, a failure is said there for a message ("its
// temporary copy FILE cannot be made: Is a directory", "it cannot be replaced: ...").
int replaceStoreFile(const StoreFileLock& lock, const std::string& path, const std::string& text,
                     std::string* problem = nullptr);
