#include "Profile.h"

#include "ForkedChild.h"
#include "HoldPoint.h"
#include "LastError.h"
#include "LockHolder.h"
#include "StoreFile.h"
#include "TempWorkspace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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

} // namespace
