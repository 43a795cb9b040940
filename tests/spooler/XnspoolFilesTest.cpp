// The files the spooler program writes, under the surroundings a shell, a cron job or a shared
// machine gives it: a file-size limit ("ulimit -f"), a umask, and other runs of the same user at
// once. Judged by what is kept on disk, what is said and how xnspool ends.
#include "MonitorWorkspace.h"
#include "SimulatorProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class XnspoolFilesTest : public ::testing::Test
{
protected:
    // xnspool with the arguments, after the shell line `setup` (a limit, a umask).
    ProgramResult xnspoolAfter(const std::string& setup, const std::string& args,
                               const std::string& input = "") const
    {
        ProgramRun run;
        run.path = "/bin/sh";
        run.args = {"-c", setup + "; exec '" XN_BINARY_DIR "/xnspool' " + args};
        run.environment["XN_REGISTRY"] = ws.path("registry");
        run.input = input;
        return run.run();
    }

    MonitorWorkspace ws;
};

// A document that cannot be spooled whole under the file-size limit is not sent, its partial
// spool file is removed, and its line says why; a file or standard input alike.
TEST_F(XnspoolFilesTest, ADocumentPastTheFileSizeLimitIsRemovedWithItsReason)
{
    ws.addPort("LV1:", {});
    const std::string document(300 * 1024, 'd');
    ws.write("doc", document);
    for (const std::string& source : {ws.path("doc"), std::string("-")}) {
        SCOPED_TRACE(source);
        const ProgramResult printed =
            xnspoolAfter("ulimit -f 100", "print --port LV1: " + source, document);
        EXPECT_EQ(printed.exitCode, 1) << printed.err;
        EXPECT_THAT(printed.err, HasSubstr(" failed (error 223): The spool file "));
        EXPECT_THAT(printed.err, HasSubstr(" could not be written whole and is removed: The file "
                                           "size exceeds the limit allowed and cannot be saved."));
        EXPECT_THAT(ws.spoolFiles(), IsEmpty());
    }
}

// A registry store that cannot grow under the file-size limit is not replaced: the change fails
// with that reason, the store stays as it was, and no copy of it is left.
TEST_F(XnspoolFilesTest, AStorePastTheFileSizeLimitStaysAsItWas)
{
    // Comments above the configuration make the store larger than the limit lets a file be.
    std::string comments;
    while (comments.size() < 120 * 1024)
        comments += "; a comment line that an administrator wrote about this registry\n";
    ws.write("registry", comments + "\n" + ws.read("registry"));
    ws.addPort("LV1:", {{"Host", "127.0.0.1"}});
    const std::string before = ws.read("registry");
    const ProgramResult deleted = xnspoolAfter("ulimit -f 100", "delete-port LV1:");
    EXPECT_EQ(deleted.exitCode, 1);
    EXPECT_THAT(deleted.err, HasSubstr("DeletePort failed (error 223)"));
    EXPECT_THAT(deleted.err, HasSubstr("the registry store " + ws.path("registry") +
                                       ": it cannot be replaced: File too large"));
    EXPECT_TRUE(ws.read("registry") == before);
    EXPECT_FALSE(ws.exists("registry.tmp"));

    const ProgramResult unbounded = xnspoolAfter("true", "delete-port LV1:");
    EXPECT_EQ(unbounded.exitCode, 0) << unbounded.err;
    EXPECT_EQ(ws.read("registry").find("LV1:"), std::string::npos);
}

// A spool file holds a user's document: it, and the kept job it becomes when the port cannot
// send it, is for its owner alone whatever the umask, even in a folder every user can write.
TEST_F(XnspoolFilesTest, SpoolFilesAreTheOwnersAlone)
{
    ws.addPort("LV1:", {});
    ASSERT_EQ(::chmod(ws.spoolDir().c_str(), 01777), 0);
    ws.write("doc", "Salary review: ...");
    for (const char* umask : {"022", "000"}) {
        SCOPED_TRACE(umask);
        const ProgramResult printed =
            xnspoolAfter(std::string("umask ") + umask, "print --port LV1: " + ws.path("doc"));
        EXPECT_EQ(printed.exitCode, 1);
        EXPECT_THAT(printed.err, HasSubstr("is kept")) << printed.err;
        ASSERT_EQ(ws.spoolFiles().size(), 1u);
        const std::string kept = ws.spoolDir() + "/" + ws.spoolFiles()[0];
        struct stat st {
        };
        ASSERT_EQ(::stat(kept.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        std::filesystem::remove(kept);
    }
}

// The first jobs of one user, started together: the one that makes the user's "Vuzedi.ini"
// makes it whole, so no other reads it without its "Suppress"=1 and shows the job settings
// dialog that nobody can see. Rounds repeat the race; every job of every round prints.
TEST_F(XnspoolFilesTest, FirstJobsAtOnceAllFindTheDialogSuppressed)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    ws.setConfiguration("InstallPath", ws.path("install"));
    ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                        {"Port", sim.portText()},
                        {"Printer", "p1"},
                        {"Server", "Lumaset Manager"}});
    ws.write("doc", "the document");
    const int rounds = 20, jobs = 8;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(ws.path("install"));
        std::vector<ProgramResult> printed(jobs);
        std::vector<std::thread> runs;
        // The jobs queue on the settings file's lock: on a busy machine one may wait long enough
        // to say so, which is no fault here.
        for (int j = 0; j < jobs; ++j)
            runs.emplace_back([&, j] {
                printed[j] =
                    ws.xnspool("nt", {"print", "--port", "LV1:", "--user", "u1", ws.path("doc")},
                               "", {{"XN_LOCK_NOTICE_MS", "600000"}});
            });
        for (std::thread& run : runs)
            run.join();
        for (const ProgramResult& job : printed) {
            EXPECT_EQ(job.exitCode, 0) << job.err;
            EXPECT_EQ(job.err, "");
        }
        EXPECT_EQ(ws.read("install/u1/Vuzedi.ini"),
                  "\n[Submission Window]\nSuppress=1\n[LUM Queue]\nShowAllUsersJobs=0\n");
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
