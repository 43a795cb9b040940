#include "Profile.h"

#include "ForkedChild.h"
#include "HoldPoint.h"
#include "LastError.h"
#include "LockHolder.h"
#include "StoreFile.h"
#include "TempWorkspace.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace
{

std::string get(const char* section, const char* key, const std::string& file,
                const char* fallback = "dflt", DWORD size = 64)
{
    char buf[64] = {};
    DWORD n = GetPrivateProfileString(section, key, fallback, buf, size, file.c_str());
    return std::string(buf, n);
}

TEST(ProfileTest, ReadsWritesAndRemoves)
{
    TempWorkspace ws;
    std::string ini = ws.path("Vuzedi.ini");
    EXPECT_EQ(get("LUM Queue", "ShowAllUsersJobs", ini), "dflt"); // no file yet

    EXPECT_TRUE(WritePrivateProfileString("Submission Window", "Suppress", "1", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("LUM Queue", "ShowAllUsersJobs", "0", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("submission window", "Extra", "x y", ini.c_str()));
    EXPECT_EQ(ws.read("Vuzedi.ini"), "[Submission Window]\nSuppress=1\nExtra=x y\n"
                                     "[LUM Queue]\nShowAllUsersJobs=0\n");
    EXPECT_EQ(get("lum queue", "showalluserjobs", ini), "dflt");
    EXPECT_EQ(get("LUM QUEUE", "SHOWALLUSERSJOBS", ini), "0");
    EXPECT_EQ(get("Submission Window", "Extra", ini, "", 3), "x ");

    EXPECT_TRUE(WritePrivateProfileString("LUM Queue", "ShowAllUsersJobs", "1", ini.c_str()));
    EXPECT_EQ(get("LUM Queue", "ShowAllUsersJobs", ini), "1");
    EXPECT_TRUE(WritePrivateProfileString("Submission Window", "Extra", nullptr, ini.c_str()));
    EXPECT_EQ(get("Submission Window", "Extra", ini), "dflt");
    EXPECT_TRUE(WritePrivateProfileString("LUM Queue", nullptr, nullptr, ini.c_str()));
    EXPECT_EQ(ws.read("Vuzedi.ini"), "[Submission Window]\nSuppress=1\n");

    char list[64];
    DWORD n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, ini.c_str());
    EXPECT_EQ(n, 18u);
    EXPECT_EQ(std::string(list, n + 1), std::string("Submission Window\0\0", 19));
}

TEST(ProfileTest, UnwritableFileFails)
{
    TempWorkspace ws;
    std::string ini = ws.path("missing-folder/Vuzedi.ini");
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", ini.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A file that exists but cannot be read is not rewritten from what little was read of it.
TEST(ProfileTest, UnreadableFileIsLeftAsItWas)
{
    TempWorkspace ws;
    ws.write("Vuzedi.ini", "[LUM Queue]\nShowAllUsersJobs=1\n");
    std::string ini = ws.path("Vuzedi.ini");
    ASSERT_EQ(::chmod(ini.c_str(), 0), 0);
    ASSERT_EQ(::chmod(ws.dir().c_str(), 0777), 0);
    // Permissions bind no superuser, so the writer runs as an ordinary user.
    pid_t child = forkChild();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            endChild(3);
        SetLastError(0);
        BOOL ok = WritePrivateProfileString("Submission Window", "Suppress", "1", ini.c_str());
        endChild(ok ? 0 : GetLastError() == static_cast<DWORD>(ERROR_ACCESS_DENIED) ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: written anyway, 2: another error";
    ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);
    EXPECT_EQ(ws.read("Vuzedi.ini"), "[LUM Queue]\nShowAllUsersJobs=1\n");
}

// Writers in several processes, each setting keys of its own in one file at once, lose none of
// each other's keys.
TEST(ProfileTest, ConcurrentWritersLoseNothing)
{
    TempWorkspace ws;
    std::string ini = ws.path("Vuzedi.ini");
    const int writers = 4, perWriter = 25;
    pid_t children[writers];
    for (int w = 0; w < writers; ++w) {
        children[w] = forkChild();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            int failures = 0;
            for (int i = 0; i < perWriter; ++i) {
                std::string key = "w" + std::to_string(w) + "-" + std::to_string(i);
                failures += !WritePrivateProfileString("LUM Queue", key.c_str(), key.c_str(),
                                                       ini.c_str());
            }
            endChild(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < writers; ++w) {
        for (int i = 0; i < perWriter; ++i) {
            std::string key = "w" + std::to_string(w) + "-" + std::to_string(i);
            EXPECT_EQ(get("LUM Queue", key.c_str(), ini), key);
        }
    }
}

// A write that finds the file's lock held by another process waits for it. A stop (the
// descriptor named by SetStoreLockWaitEnd, readable) ends the wait: the write fails, cancelled,
// and the file stays as it was. Without one the write is made once the holder lets go.
TEST(ProfileTest, AWaitForAHeldLockEndsByAStopAndChangesNothing)
{
    TempWorkspace ws;
    const std::string ini = ws.path("Vuzedi.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "before", ini.c_str()));
    LockHolder holder(ini + ".lock");
    ASSERT_TRUE(holder.holding);
    // A bound on the test's own waits, so that a fault fails the test instead of holding it.
    const auto eventually = [](auto done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    const auto waiting = [&] { return eventually([] { return StoreLockWaited(); }); };
    int stop[2];
    ASSERT_EQ(pipe2(stop, O_CLOEXEC), 0);
    SetStoreLockWaitEnd(stop[0]);
    BOOL written = TRUE;
    DWORD error = 0;
    std::atomic<bool> ended{false};
    std::thread writer([&] {
        written = WritePrivateProfileString("S", "k", "stopped", ini.c_str());
        error = GetLastError();
        ended = true;
    });
    const bool waited = waiting();
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    EXPECT_TRUE(eventually([&] { return ended.load(); })) << "the stop did not end the wait";
    holder.release(); // a wait the stop did not end ends here, so the test fails, never hangs
    writer.join();
    SetStoreLockWaitEnd(-1);
    close(stop[0]);
    close(stop[1]);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_CANCELLED));
    EXPECT_EQ(get("S", "k", ini), "before");
    EXPECT_FALSE(ws.exists("Vuzedi.ini.tmp"));

    LockHolder again(ini + ".lock");
    ASSERT_TRUE(again.holding);
    std::thread later([&] { written = WritePrivateProfileString("S", "k", "after", ini.c_str()); });
    EXPECT_TRUE(waiting());
    EXPECT_EQ(get("S", "k", ini), "before");
    again.release();
    later.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(get("S", "k", ini), "after");
}

// The new file of a write is its own: a file or link that already stands where a writer might
// put its new file is neither written through nor taken over.
TEST(ProfileTest, NewFileOfAWriteIsItsOwn)
{
    TempWorkspace ws;
    ws.write("victim", "untouched\n");
    std::string ini = ws.path("Vuzedi.ini");
    ASSERT_EQ(::symlink(ws.path("victim").c_str(), (ini + ".new").c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileString("LUM Queue", "ShowAllUsersJobs", "1", ini.c_str()));
    EXPECT_EQ(ws.read("victim"), "untouched\n");
    EXPECT_EQ(ws.read("Vuzedi.ini"), "[LUM Queue]\nShowAllUsersJobs=1\n");
    struct stat st {};
    ASSERT_EQ(::lstat((ini + ".new").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// What stands at the name of the file's temporary copy was left by a writer that died: the next
// write removes it, and a link there is not written through.
TEST(ProfileTest, WhatStandsAtTheCopysNameIsRemovedNotWrittenThrough)
{
    TempWorkspace ws;
    ws.write("victim", "untouched\n");
    const std::string ini = ws.path("Vuzedi.ini");
    ASSERT_EQ(::symlink(ws.path("victim").c_str(), (ini + ".tmp").c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileString("LUM Queue", "ShowAllUsersJobs", "1", ini.c_str()));
    EXPECT_EQ(ws.read("victim"), "untouched\n");
    EXPECT_EQ(ws.read("Vuzedi.ini"), "[LUM Queue]\nShowAllUsersJobs=1\n");
    struct stat st {};
    EXPECT_NE(::lstat((ini + ".tmp").c_str(), &st), 0);
}

TEST(ProfileTest, LineBreaksInNamesAndValuesAreRefused)
{
    TempWorkspace ws;
    std::string ini = ws.path("Vuzedi.ini");
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "V", ini.c_str()));
    const char* rows[][3] = {{"S\n[T]", "K", "V"}, {"S", "K\nX=1", "V"}, {"S", "K", "V\r\n[U]"}};
    for (const auto& row : rows) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileString(row[0], row[1], row[2], ini.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(ws.read("Vuzedi.ini"), "[S]\nK=V\n");
}

// A new file is made with its first values in one step: held after its copy is written, the
// file is not there yet, and then it is there whole. One that is there already is left as it
// is, and so is one that cannot be read.
TEST(ProfileTest, ANewFileAppearsWithItsValuesOrNotAtAll)
{
    TempWorkspace ws;
    const std::string ini = ws.path("Vuzedi.ini");
    const std::vector<ProfileValue> first = {
        {.section = "Submission Window", .key = "Suppress", .value = "1"},
        {.section = "LUM Queue", .key = "ShowAllUsersJobs", .value = "0"}};
    const std::string whole =
        "\n[Submission Window]\nSuppress=1\n[LUM Queue]\nShowAllUsersJobs=0\n";
    HoldPoint hold("store.written");
    const pid_t creator = forkChild();
    ASSERT_GE(creator, 0);
    if (creator == 0) {
        ::setenv("XN_HOLD_AT", hold.setting().c_str(), 1);
        const BOOL made = CreatePrivateProfile(ini.c_str(), first);
        hold.ended();
        endChild(made ? 0 : 1);
    }
    EXPECT_EQ(hold.reached(), "store.written");
    EXPECT_FALSE(ws.exists("Vuzedi.ini"));
    EXPECT_EQ(get("Submission Window", "Suppress", ini), "dflt");
    hold.release();
    int status = 0;
    ASSERT_EQ(::waitpid(creator, &status, 0), creator);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ws.read("Vuzedi.ini"), whole);

    ASSERT_TRUE(WritePrivateProfileString("Submission Window", "Suppress", "0", ini.c_str()));
    const std::string changed = ws.read("Vuzedi.ini");
    SetLastError(0);
    EXPECT_FALSE(CreatePrivateProfile(ini.c_str(), first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ws.read("Vuzedi.ini"), changed);
    ASSERT_EQ(::mkdir(ws.path("folder").c_str(), 0755), 0);
    EXPECT_FALSE(CreatePrivateProfile(ws.path("folder").c_str(), first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Becomes user (its own primary group, as a login gives it), a member of group when it is not 0.
bool becomeUser(uid_t user, gid_t group = 0)
{
    const gid_t groups[] = {group};
    return ::setgroups(group ? 1 : 0, groups) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
}

mode_t modeOf(const std::string& path)
{
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file shared by a group in the group's folder (root:staff 2770, the file 0660): whichever
// member changes it first makes the lock file, and the other member's change then takes that
// lock too; neither loses the other's value. A lock file is made as the file is (the umask, the
// folder's group).
TEST(ProfileTest, MembersOfAGroupShareTheLockWhoeverMadeIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming the group's members needs root";
    const gid_t staff = 4242;
    const uid_t alice = 65534, bob = 65533;
    const struct {
        uid_t first, second;
    } orders[] = {{alice, bob}, {bob, alice}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.first);
        TempWorkspace ws;
        ASSERT_EQ(::chmod(ws.dir().c_str(), 0711), 0);
        ASSERT_EQ(::mkdir(ws.path("shared").c_str(), 0), 0);
        ASSERT_EQ(::chown(ws.path("shared").c_str(), 0, staff), 0);
        ASSERT_EQ(::chmod(ws.path("shared").c_str(), 02770), 0);
        const std::string ini = ws.path("shared/Vuzedi.ini");
        ASSERT_TRUE(WritePrivateProfileString("S", "Root", "0", ini.c_str()));
        ASSERT_EQ(::unlink((ini + ".lock").c_str()), 0) << "no lock file before the members";
        ASSERT_EQ(::chown(ini.c_str(), 0, staff), 0);
        ASSERT_EQ(::chmod(ini.c_str(), 0660), 0);
        for (const uid_t member : {order.first, order.second}) {
            EXPECT_EQ(inChild([&] {
                          ::umask(022);
                          if (!becomeUser(member, staff))
                              return 3;
                          const std::string key = "U" + std::to_string(member);
                          if (WritePrivateProfileString("S", key.c_str(), "1", ini.c_str()))
                              return 0;
                          std::fprintf(stderr, "%s\n", ProfileLastProblem().c_str());
                          return 1;
                      }),
                      0)
                << member;
        }
        EXPECT_EQ(ws.read("shared/Vuzedi.ini"), "[S]\nRoot=0\nU" + std::to_string(order.first) +
                                                    "=1\nU" + std::to_string(order.second) +
                                                    "=1\n");
        struct stat lock {
        };
        ASSERT_EQ(::stat((ini + ".lock").c_str(), &lock), 0);
        EXPECT_EQ(lock.st_uid, order.first);
        EXPECT_EQ(lock.st_gid, staff);
        EXPECT_EQ(lock.st_mode & 07777, 0644u);
        EXPECT_EQ(modeOf(ini), 0660u);
    }
}

// A lock that cannot be taken, or a temporary copy that cannot be made, is named with its
// reason, and the file stays as it was.
TEST(ProfileTest, ALockOrCopyThatCannotBeMadeIsNamedWithItsReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder that its writer may not write needs another user than root";
    TempWorkspace ws;
    const std::string before = "[S]\nK=1\n";
    ASSERT_EQ(::chmod(ws.dir().c_str(), 0755), 0);
    ws.write("Vuzedi.ini", before);
    ASSERT_EQ(::chmod(ws.path("Vuzedi.ini").c_str(), 0666), 0);
    const std::string ini = ws.path("Vuzedi.ini");
    const struct {
        const char* name;
        std::function<void()> arrange;
        uid_t writer;
        DWORD error;
        std::string problem;
    } cases[] = {
        {"folder not writable", [] {}, 65534, ERROR_ACCESS_DENIED,
         "its lock file " + ini + ".lock cannot be taken: Permission denied"},
        {"folder at the lock's name", [&] { ::mkdir((ini + ".lock").c_str(), 0755); }, 0,
         ERROR_INVALID_PARAMETER,
         "its lock file " + ini + ".lock cannot be taken: it is not a regular file"},
        {"folder at the copy's name", [&] { ::mkdir((ini + ".tmp").c_str(), 0755); }, 0,
         ERROR_ACCESS_DENIED, "its temporary copy " + ini + ".tmp cannot be made: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ini + ".lock");
        std::filesystem::remove_all(ini + ".tmp");
        c.arrange();
        EXPECT_EQ(inChild([&] {
                      if (c.writer && !becomeUser(c.writer))
                          return 3;
                      SetLastError(0);
                      if (WritePrivateProfileString("S", "K", "2", ini.c_str()))
                          return 1;
                      if (GetLastError() != c.error)
                          return 2;
                      return ProfileLastProblem() == c.problem ? 0 : 4;
                  }),
                  0)
            << "1: written, 2: another error, 4: another problem";
        EXPECT_EQ(ws.read("Vuzedi.ini"), before);
    }
}

// The temporary copy of a rewrite grants no more than the file from the moment it is made,
// whatever the writer's umask; held before its first byte, it has the file's owner and mode,
// and the file keeps them.
TEST(ProfileTest, TheCopyOfARewriteIsAsPrivateAsTheFileFromItsFirstByte)
{
    const struct {
        mode_t mode;
        mode_t umask;
        uid_t owner;
    } rows[] = {{0600, 022, 0}, {0640, 0, 0}, {0600, 022, 65534}, {0604, 077, 0}};
    for (const auto& row : rows) {
        for (const char* point : {"store.opened", "store.made"}) {
            SCOPED_TRACE(std::to_string(row.mode) + " " + std::to_string(row.owner) + " " + point);
            if (row.owner && ::geteuid() != 0)
                continue;
            TempWorkspace ws;
            const std::string ini = ws.path("Vuzedi.ini");
            ws.write("Vuzedi.ini", "[S]\nK=private\n");
            ASSERT_EQ(::chmod(ini.c_str(), row.mode), 0);
            ASSERT_EQ(::chown(ini.c_str(), row.owner, row.owner), 0);
            HoldPoint hold(point);
            const pid_t writer = forkChild();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                ::umask(row.umask);
                ::setenv("XN_HOLD_AT", hold.setting().c_str(), 1);
                const BOOL ok = WritePrivateProfileString("S", "K", "changed", ini.c_str());
                hold.ended();
                endChild(ok ? 0 : 1);
            }
            ASSERT_EQ(hold.reached(), point);
            struct stat copy {
            };
            ASSERT_EQ(::stat((ini + ".tmp").c_str(), &copy), 0);
            EXPECT_EQ(copy.st_size, 0) << "held before the first byte";
            if (std::string(point) == "store.opened") {
                EXPECT_EQ(copy.st_mode & 07777 & ~row.mode, 0u) << "no wider than the file";
            } else {
                EXPECT_EQ(copy.st_mode & 07777, row.mode);
                EXPECT_EQ(copy.st_uid, row.owner);
            }
            hold.release();
            int status = 0;
            ASSERT_EQ(::waitpid(writer, &status, 0), writer);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(ws.read("Vuzedi.ini"), "[S]\nK=changed\n");
            EXPECT_EQ(modeOf(ini), row.mode);
        }
    }
}

// A file that cannot be read gives the default, with the last error and a problem that says
// what stands there.
TEST(ProfileTest, AFileThatCannotBeReadIsSaidWithWhatStandsThere)
{
    TempWorkspace ws;
    ASSERT_EQ(::mkdir(ws.path("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(ws.path("pipe").c_str(), 0644), 0);
    ws.write("large", "[S]\nK=1\n");
    ASSERT_EQ(::truncate(ws.path("large").c_str(), (17 << 20)), 0);
    const struct {
        const char* name;
        DWORD error;
        std::string problem;
    } cases[] = {
        {"missing", ERROR_FILE_NOT_FOUND, "there is no such file"},
        {"folder", ERROR_INVALID_PARAMETER, "it is a folder, not a file"},
        {"pipe", ERROR_INVALID_PARAMETER, "it is a named pipe, not a file"},
        {"large", ERROR_FILE_TOO_LARGE,
         "it holds more than 16777216 bytes, more than a settings file may"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(get("S", "K", ws.path(c.name)), "dflt");
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(ProfileLastProblem(), c.problem);
    }
    ws.write("good", "[S]\nK=1\n");
    EXPECT_EQ(get("S", "K", ws.path("good")), "1");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ProfileLastProblem(), "");
}

// A UTF-8 byte-order mark an editor put first is no part of the first section's line, and
// stays first when the file is rewritten. A line holding a NUL byte gives no value cut short:
// it is left out, and said.
TEST(ProfileTest, AByteOrderMarkIsReadPastAndALineWithANulIsLeftOut)
{
    TempWorkspace ws;
    const std::string ini = ws.path("Vuzedi.ini");
    ws.write("Vuzedi.ini", "\xEF\xBB\xBF[Submission Window]\nSuppress=0\n");
    EXPECT_EQ(get("Submission Window", "Suppress", ini), "0");
    EXPECT_EQ(ProfileLastProblem(), "");
    EXPECT_TRUE(WritePrivateProfileString("Submission Window", "Suppress", "1", ini.c_str()));
    EXPECT_EQ(ws.read("Vuzedi.ini"), "\xEF\xBB\xBF[Submission Window]\nSuppress=1\n");

    ws.write("Vuzedi.ini", std::string("[S]\nK=1\0junk\nL=2\n", 17));
    EXPECT_EQ(get("S", "K", ini), "dflt");
    EXPECT_EQ(ProfileLastProblem(), "line 2 holds a NUL byte, and is left out");
    EXPECT_EQ(get("S", "L", ini), "2");
    EXPECT_TRUE(WritePrivateProfileString("S", "K", "3", ini.c_str()));
    EXPECT_EQ(ProfileLastProblem(), "");
    EXPECT_EQ(get("S", "K", ini), "3");
}

} // namespace
