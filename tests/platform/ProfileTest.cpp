#include "Profile.h"

#include "TempWorkspace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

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
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        SetLastError(0);
        BOOL ok = WritePrivateProfileString("Submission Window", "Suppress", "1", ini.c_str());
        ::_exit(ok ? 0 : GetLastError() == static_cast<DWORD>(ERROR_ACCESS_DENIED) ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: written anyway, 2: another error";
    ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);
    EXPECT_EQ(ws.read("Vuzedi.ini"), "[LUM Queue]\nShowAllUsersJobs=1\n");
}

} // namespace
