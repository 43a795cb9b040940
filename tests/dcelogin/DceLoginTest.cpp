// DceLogin against the DCE runtime stand-in, loaded by name and bound by ordinal; the
// stand-in's answers come from XN_DCE_ANSWERS and the calls it received go to XN_DCE_LOG.
#include "DceLogin.h"

#include "Library.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class DceLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ws.setEnv("XN_DCE_ANSWERS", ws.path("answers").c_str());
        ws.setEnv("XN_DCE_LOG", ws.path("calls").c_str());
    }

    TempWorkspace ws;
};

// The runtime takes the password (a wrong one fails the validation); its call log says only
// that one was given.
TEST_F(DceLoginTest, ALoginPassesItsArgumentsThroughEveryStep)
{
    ws.write("answers", "879 status=0x17122029 password=s3cret word\n");
    char reason[DCE_STATUS_TEXT_LENGTH] = "untouched";
    EXPECT_NE(DceLogin("marie", "s3cret word", reason), nullptr);
    EXPECT_STREQ(reason, "untouched");
    EXPECT_EQ(ws.lines("calls"), (std::vector<std::string>{
                                     "875 name=marie flags=0",
                                     "879 context=marie version=1 pepper=null keytype=1 "
                                     "password=given",
                                     "858 context=marie",
                                     "873 context=marie",
                                 }));
    EXPECT_EQ(DceLogin("marie", "s3cret", reason), nullptr);
    EXPECT_EQ(DceLogin("marie", "", reason), nullptr);
    const std::string calls = ws.read("calls");
    EXPECT_NE(calls.find("password=empty"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("s3cret"), std::string::npos) << calls;
}

TEST_F(DceLoginTest, EachFailingStepGivesItsStatusText)
{
    struct Row {
        const char* answers;
        bool success;
        const char* lastCalls; // the calls from the failing step on
    };
    const Row rows[] = {
        {"875 result=0 status=0x17122012\n202 text=Principal not found", false,
         "875 name=marie flags=0|202 status=0x17122012"},
        {"879 result=0 status=0x17122029\n202 text=Password is invalid", false,
         "879 context=marie version=1 pepper=null keytype=1 password=given|202 status=0x17122029"},
        {"879 result=1 status=0 source=1\n202 text=Network credentials unavailable", false,
         "879 context=marie version=1 pepper=null keytype=1 password=given|202 status=0x00000000"},
        {"858 result=0 status=0x1712203A\n202 text=Cannot certify", false,
         "858 context=marie|202 status=0x1712203A"},
        {"873 status=0x0DCE80E9", false, "873 context=marie|202 status=0x0DCE80E9"},
        {"873 status=0x0DCE80EB\n202 text=Context not set", false,
         "873 context=marie|202 status=0x0DCE80EB"},
        {"873 status=0x0DCE80F0", false, "873 context=marie|202 status=0x0DCE80F0"},
        {"873 status=0x0DCE80EA", true, "873 context=marie"},
        {"873 status=0x12345", true, "873 context=marie"},
        {"879 result=1 status=0 source=0 reset=1", true, "873 context=marie"},
    };
    for (const Row& row : rows) {
        ws.write("answers", row.answers);
        ws.write("calls", "");
        char reason[DCE_STATUS_TEXT_LENGTH] = "";
        DceLoginContext context = DceLogin("marie", "pw", reason);
        EXPECT_EQ(context != nullptr, row.success) << row.answers;
        std::string calls;
        for (const std::string& line : ws.lines("calls"))
            calls += (calls.empty() ? "" : "|") + line;
        const std::string last = row.lastCalls;
        EXPECT_TRUE(calls.size() >= last.size() &&
                    calls.compare(calls.size() - last.size(), last.size(), last) == 0)
            << row.answers << "\ncalls: " << calls;
        if (!row.success) {
            size_t text = std::string(row.answers).find("text=");
            std::string expected = text == std::string::npos
                                       ? "DCE status " + last.substr(last.rfind("0x"))
                                       : std::string(row.answers).substr(text + 5);
            EXPECT_EQ(reason, expected) << row.answers;
        }
    }
}

// An answers file the runtime cannot read whole answers nothing: the login fails at its first
// step, and the reason (and a line on standard error) names the file, the line and what is wrong
// with it. Blank lines and line ends of carriage return and line feed are read.
TEST_F(DceLoginTest, AnAnswersFileNotUnderstoodFailsTheLoginAndSaysWhere)
{
    const std::string answers = "XN_DCE_ANSWERS " + ws.path("answers");
    const struct {
        std::string text;
        std::string why; // "" when the file is read and the login succeeds
    } rows[] = {
        {"hello\n", " line 1 is not understood: it does not start with an ordinal of 202, 858, "
                    "873, 875 or 879"},
        {"876 result=1\n", " line 1 is not understood: it does not start with an ordinal of 202, "
                           "858, 873, 875 or 879"},
        {"# answers\n", " line 1 is not understood: it does not start with an ordinal of 202, "
                        "858, 873, 875 or 879"},
        {"202 text=Refused\n\n879 sauce=1\n",
         " line 3 is not understood: 879 reads no sauce (only result, status, source, reset, "
         "password)"},
        {"875 result=1 status=0 source=1\n",
         " line 1 is not understood: 875 reads no source (only result, status)"},
        {"875 result=yes\n", " line 1 is not understood: the result value \"yes\" is not a number "
                             "of 32 bits"},
        {"858 status=0x1FFFFFFFF\n", " line 1 is not understood: the status value \"0x1FFFFFFFF\" "
                                     "is not a number of 32 bits"},
        {"858 status=\n", " line 1 is not understood: the status value \"\" is not a number of 32 "
                          "bits"},
        {"  \n873 status\n", " line 2 is not understood: \"status\" is no KEY=VALUE word"},
        {"\r\n875 result=1 status=0x0\r\n\t\n879 password=pw\r\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        ws.write("answers", row.text);
        ws.write("calls", "");
        char reason[DCE_STATUS_TEXT_LENGTH] = "";
        ::testing::internal::CaptureStderr();
        DceLoginContext context = DceLogin("marie", "pw", reason);
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (row.why.empty()) {
            EXPECT_NE(context, nullptr);
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(context, nullptr);
        EXPECT_EQ(reason, answers + row.why);
        EXPECT_EQ(said, "libdce: " + answers + row.why + "\n");
        EXPECT_EQ(ws.lines("calls"),
                  (std::vector<std::string>{"875 name=marie flags=0", "202 status=0x0DCE80F0"}));
    }

    // A file that is not there, or not a file, is no answer that every call succeeds.
    for (const std::string& file : {ws.path("missing"), ws.dir()}) {
        SCOPED_TRACE(file);
        ws.setEnv("XN_DCE_ANSWERS", file.c_str());
        char reason[DCE_STATUS_TEXT_LENGTH] = "";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(DceLogin("marie", "pw", reason), nullptr);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(reason).rfind("XN_DCE_ANSWERS " + file + " cannot be read", 0), 0u)
            << reason;
        EXPECT_EQ(said.rfind("libdce: XN_DCE_ANSWERS " + file + " cannot be read", 0), 0u) << said;
    }
}

// The lines of one ordinal add up, and a key named twice, in one line or in two, takes its later
// value.
TEST_F(DceLoginTest, AKeyNamedTwiceTakesItsLaterValue)
{
    const struct {
        const char* answers;
        const char* reason; // nullptr: the login succeeds
    } rows[] = {
        {"879 result=0 status=0x17122029\n879 result=1 status=0", nullptr},
        {"879 result=0 status=0 status=0x17122029\n202 text=Refused", "Refused"},
        {"879 result=0 status=0x17122029\n879 status=0x1712202A", "DCE status 0x1712202A"},
        {"879 result=0 status=1\n202 text=First words\n202 text=Second words", "Second words"},
        {"879 password=first\n879 password=second word", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answers);
        ws.write("answers", row.answers);
        char reason[DCE_STATUS_TEXT_LENGTH] = "";
        const DceLoginContext context = DceLogin("marie", "second word", reason);
        EXPECT_EQ(context != nullptr, row.reason == nullptr);
        EXPECT_STREQ(reason, row.reason ? row.reason : "");
    }
}

TEST_F(DceLoginTest, TheRuntimeAnswersByOrdinalOnly)
{
    HMODULE dce = LoadLibrary("libdce.dll");
    ASSERT_NE(dce, nullptr);
    for (unsigned ordinal : {202u, 858u, 873u, 875u, 879u})
        EXPECT_NE(GetProcAddress(dce, MAKEINTRESOURCE(ordinal)), nullptr) << ordinal;
    EXPECT_EQ(GetProcAddress(dce, MAKEINTRESOURCE(876)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(dce, MAKEINTRESOURCE(0)), nullptr);
    // A library without an ordinal table has no functions by ordinal.
    HMODULE other = LoadLibrary("xntestlib.dll");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetProcAddress(other, MAKEINTRESOURCE(202)), nullptr);
    EXPECT_NE(GetProcAddress(other, "xnTestAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(other));
    EXPECT_TRUE(FreeLibrary(dce));
}

} // namespace
