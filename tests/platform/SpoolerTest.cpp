/*
 * Tests a spooler emulation built on a job table and printer handles. Jobs enter and leave the
 * table directly through SpoolerAddJob and SpoolerRemoveJob, printers are opened by name, and
 * GetJobA/GetJobW read job records at levels 1 and 2 using a two-call size protocol. The fixture
 * adds one job on "Laser 1", opens it under a differently cased name, and closes the handle before
 * removing the job. Other tests cover cancel through SetJob, refusal of unknown printers and
 * closed handles, and a named fault hook.
 */
#include "Spooler.h"

#include "FaultHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// An open printer over a job of the table, both gone with the fixture.
class SpoolerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SpoolerAddJob returns the new job id, and 0 counts as failure.
        job = SpoolerAddJob("Laser 1", "alice", "report.txt", "ws1");
        ASSERT_NE(job, 0u);
        // OpenPrinterA takes a non-const char*, so the name is a writable array.
        char name[] = "laser 1"; // printer names compare without regard to case
        ASSERT_TRUE(OpenPrinterA(name, &printer, nullptr));
    }
    void TearDown() override
    {
        ClosePrinter(printer);
        SpoolerRemoveJob(job);
    }

    DWORD job = 0;
    HANDLE printer = nullptr;
};

// The bytes a level takes, then a call with one byte less, then one with exactly that much.
template <class Info, class Get>
std::vector<std::max_align_t> fetch(Get get, HANDLE printer, DWORD job, DWORD level)
{
    DWORD needed = 0;
    // A null buffer of size zero must fail and report in needed the full size of the record plus
    // its strings.
    EXPECT_FALSE(get(printer, job, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_GT(needed, sizeof(Info)) << "the strings lie behind the record";
    // Elements of max_align_t keep the record aligned for the cast, and the count rounds up. For
    // example, needed 100 with a 16-byte max_align_t gives 7 elements, which is 112 bytes.
    std::vector<std::max_align_t> buffer(needed / sizeof(std::max_align_t) + 1);
    auto* bytes = reinterpret_cast<BYTE*>(buffer.data());
    DWORD again = 0;
    // One byte short still fails and reports the same size, so needed is exact rather than a lower
    // bound.
    EXPECT_FALSE(get(printer, job, level, bytes, needed - 1, &again));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(get(printer, job, level, bytes, needed, &again));
    // Every string lies inside the caller's buffer.
    const auto* info = reinterpret_cast<const Info*>(bytes);
    // Only pUserName is checked. It must point past the fixed record and before the end of the
    // needed bytes.
    const BYTE* user = reinterpret_cast<const BYTE*>(info->pUserName);
    EXPECT_TRUE(user >= bytes + sizeof(Info) && user < bytes + needed);
    // Moving the vector keeps its storage, so the string pointers inside the record stay valid for
    // the caller.
    return buffer;
}

TEST_F(SpoolerTest, JobsAreReadAtBothLevelsInBothForms)
{
    auto a1 = fetch<JOB_INFO_1A>(GetJobA, printer, job, 1);
    const auto* info1 = reinterpret_cast<const JOB_INFO_1A*>(a1.data());
    EXPECT_EQ(info1->JobId, job);
    EXPECT_STREQ(info1->pUserName, "alice");
    EXPECT_STREQ(info1->pDocument, "report.txt");
    // The printer name comes back as stored by SpoolerAddJob, not as "laser 1", the name the
    // handle was opened with.
    EXPECT_STREQ(info1->pPrinterName, "Laser 1");

    auto w2 = fetch<JOB_INFO_2W>(GetJobW, printer, job, 2);
    const auto* info2 = reinterpret_cast<const JOB_INFO_2W*>(w2.data());
    EXPECT_EQ(std::u16string(info2->pUserName), u"alice");
    EXPECT_EQ(std::u16string(info2->pMachineName), u"ws1");

    auto w1 = fetch<JOB_INFO_1W>(GetJobW, printer, job, 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const JOB_INFO_1W*>(w1.data())->pDocument),
              u"report.txt");

    DWORD needed = 0;
    BYTE buffer[1024];
    // Level 3 is refused with ERROR_INVALID_LEVEL even though the buffer is large.
    EXPECT_FALSE(GetJobW(printer, job, 3, buffer, sizeof buffer, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolerTest, CancelTakesTheJobOutOfTheTable)
{
    const DWORD other = SpoolerAddJob("Other printer", "bob", "memo", "ws2");
    DWORD needed = 0;
    // The job exists, but it belongs to another printer than the handle's, so the read is refused.
    EXPECT_FALSE(GetJobA(printer, other, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER))
        << "a job of another printer";
    // Command 1 is refused with ERROR_NOT_SUPPORTED, and the job stays in the table.
    EXPECT_FALSE(SetJobW(printer, job, 0, nullptr, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED)) << "pause";
    EXPECT_TRUE(SpoolerHasJob(job));

    EXPECT_TRUE(SetJobW(printer, job, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_FALSE(SpoolerHasJob(job));
    // Once cancelled, the id is unknown, so a second cancel fails with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(SetJobA(printer, job, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The fixture removes only its own job, so this one is removed here.
    EXPECT_TRUE(SpoolerRemoveJob(other));
}

TEST_F(SpoolerTest, UnknownPrintersAndClosedHandlesAreRefused)
{
    HANDLE none = nullptr;
    std::u16string unknown = u"No such printer";
    EXPECT_FALSE(OpenPrinterW(unknown.data(), &none, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(none, nullptr);

    std::u16string name = u"Laser 1";
    HANDLE second = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &second, nullptr));
    EXPECT_TRUE(ClosePrinter(second));
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(second, job, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Closing the already closed handle fails as well.
    EXPECT_FALSE(ClosePrinter(second));
}

TEST_F(SpoolerTest, FaultHookFailsTheNamedCall)
{
    // A count of -1 keeps failing the named call until PlatformClearFailures.
    PlatformFailNext("spooler.getjob", ERROR_NOT_ENOUGH_MEMORY, -1);
    DWORD needed = 0;
    EXPECT_FALSE(GetJobA(printer, job, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // The injected failure comes before any size is worked out, so needed stays 0.
    EXPECT_EQ(needed, 0u);
    PlatformClearFailures();
}

} // namespace
