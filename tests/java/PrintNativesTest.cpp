// The job printing natives from a real JVM: a document streamed from a Java InputStream in
// pieces of at most 5000 bytes, in one call or in three steps; reads that return nothing,
// too much or an exception; job identifiers that cannot be kept.
#include <gtest/gtest.h>

#include "JavaProgram.h"
#include "JobSimulator.h"

namespace
{

int count(const JobSimulator& sim, int code)
{
    int n = 0;
    for (const auto& request : sim.requests())
        n += request.first == code;
    return n;
}

} // namespace

TEST(PrintNatives, StreamsTheDocumentInPiecesAndDeletesTheJobOnFailure)
{
    JobSimulator sim;
    ASSERT_TRUE(sim.start());
    // Job creations named "noid" are answered without an identifier, "badid" with bytes that
    // are no text, "leadascii" and "leadend" with a lead byte followed by an ASCII byte or by
    // the end of the text; every other request goes to the simulator's jobs.
    sim.sim.setScript("rule contains noid\n"
                      "out 1.0.10175.1.3.1.2 = alice\\n\n"
                      "rule contains badid\n"
                      "out 1.0.10175.1.3.1.7 = \\xff\\xfe\\n\n"
                      "rule contains leadascii\n"
                      "out 1.0.10175.1.3.1.7 = \\xc3A\\n\n"
                      "rule contains leadend\n"
                      "out 1.0.10175.1.3.1.7 = ab\\xc3\\n\n");

    JavaProgram java{{"print", "127.0.0.1", sim.portText()}};
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;

    const std::string oneCall = lineAfter(run.out, "print in one call: ");
    EXPECT_EQ(oneCall.rfind("ok id=", 0), 0u) << oneCall;
    EXPECT_NE(oneCall.find(" printer=p1"), std::string::npos) << oneCall;
    EXPECT_EQ(oneCall.find("<none>"), std::string::npos) << oneCall;
    const std::string created = lineAfter(run.out, "create job: ");
    EXPECT_EQ(created.rfind("ok true ", 0), 0u) << created;
    const struct {
        const char* step;
        const char* expected;
    } steps[] = {
        {"add document", "ok true"},
        {"add empty document", "ok true"},
        {"print job", "ok id=" /* checked below */},
        {"add without id", "ok false"},
        {"print without id", "ok true"},
        {"read 6000", "OServerException"},
        {"read -2", "OServerException"},
        {"read fails", "IOException(disk gone)"},
        // The job is deleted again; the server cannot find a job without a name, and says so.
        {"create noid", "OServerException(5010-002 Job  not found."},
        {"kept noid", "ok"},
        // The job is deleted by its identifier, which the server does not know: it says so.
        {"create badid", "OServerException(5010-002 Job \\u00ff\\u00fe not found."},
        {"kept badid", "ok"},
        {"create leadascii", "OServerException(5010-002 Job \\u00c3A not found."},
        {"kept leadascii", "ok"},
        {"create leadend", "OServerException(5010-002 Job ab\\u00c3 not found."},
        {"kept leadend", "ok"},
    };
    for (const auto& s : steps) {
        const std::string line = lineAfter(run.out, std::string(s.step) + ": ");
        EXPECT_EQ(line.rfind(s.expected, 0), 0u) << s.step << ": " << line;
        if (std::string(s.expected) == "ok") {
            EXPECT_EQ(line, "ok") << s.step;
        }
    }
    EXPECT_NE(lineAfter(run.out, "print job: ").find(" same=true"), std::string::npos);

    const std::vector<JobSimulator::Upload> uploads = sim.uploads();
    ASSERT_GE(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].name, "report.txt");
    EXPECT_EQ(uploads[0].blocks, "5000x2,2000");
    std::string report(12000, 0);
    for (std::size_t i = 0; i < report.size(); ++i)
        report[i] = static_cast<char>('a' + i % 26);
    EXPECT_TRUE(uploads[0].bytes == report);
    // Reads of 0 bytes are skipped, not sent as the end of the document.
    EXPECT_EQ(uploads[1].name, "part1.txt");
    EXPECT_EQ(uploads[1].blocks, "3000,1000");
    EXPECT_TRUE(uploads[1].bytes == std::string(4000, 'x')) << uploads[1].bytes.size();
    EXPECT_EQ(uploads[2].name, "empty.txt");
    EXPECT_EQ(uploads[2].blocks, "");
    EXPECT_EQ(uploads[2].bytes, "");
    for (std::size_t i = 3; i < uploads.size(); ++i)
        EXPECT_NE(uploads[i].name, "lost.txt");

    // Three streams failed after their job was made, and four jobs were made that could not be
    // named: each was deleted.
    EXPECT_EQ(count(sim, 3), 7);
    EXPECT_EQ(count(sim, 20), 2);
    // An identifier that no Java string can carry still names the job that is deleted.
    for (const std::string id : {"\xff\xfe",
                                 "\xc3"
                                 "A",
                                 "ab\xc3"}) {
        bool named = false;
        for (const auto& [code, text] : sim.requests())
            named |= code == 3 && text.find("zO" + id + "\n") != std::string::npos;
        EXPECT_TRUE(named) << "the delete names the job " << id;
    }
}

// A stream that keeps reading nothing and a document without a name: each fails, raises its
// cause and deletes the job it was to go into; a few empty reads are only skipped.
TEST(PrintNatives, EndlessEmptyReadsAndNamelessDocumentsDeleteTheirJob)
{
    JobSimulator sim;
    ASSERT_TRUE(sim.start());
    JavaProgram java{{"print", "127.0.0.1", sim.portText()}};
    java.mainClass = "Faults";
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    const struct {
        const char* step;
        const char* expected;
    } steps[] = {
        {"print empty reads", "OServerException("},
        {"add empty reads", "OServerException("},
        {"print few empty reads", "ok p1"},
        {"print null name", "NullPointerException(The document name is null.)"},
        {"add null name", "NullPointerException(The document name is null.)"},
    };
    for (const auto& s : steps) {
        const std::string line = lineAfter(run.out, std::string(s.step) + ": ");
        EXPECT_EQ(line.rfind(s.expected, 0), 0u) << s.step << ": " << line;
    }
    EXPECT_EQ(count(sim, 3), 4) << "every job that failed was deleted";
}

// A server that refuses to delete: a job that fails after it was made cannot be deleted, and
// the exception Java sees says so, naming the job, beside the failure itself.
TEST(PrintNatives, ARefusedDeleteIsToldInTheExceptionOfTheFailure)
{
    JobSimulator sim;
    ASSERT_TRUE(sim.start());
    sim.sim.setScript("rule contains noid\n"
                      "out 1.0.10175.1.3.1.2 = alice\\n\n"
                      "rule command 3\n"
                      "err 5010-777 The job is held.\\n\n");
    JavaProgram java{{"print", "127.0.0.1", sim.portText()}};
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    const struct {
        const char* step;
        const char* raised;
    } steps[] = {
        {"read 6000", "OServerException("},
        {"read -2", "OServerException("},
        {"read fails", "IOException(disk gone)"},
    };
    std::vector<std::string> named;
    for (const auto& s : steps) {
        const std::string line = lineAfter(run.out, std::string(s.step) + ": ");
        EXPECT_EQ(line.rfind(s.raised, 0), 0u) << s.step << ": " << line;
        const std::string told = " suppressing OServerException(The job ";
        const std::size_t at = line.find(told);
        ASSERT_NE(at, std::string::npos) << s.step << ": " << line;
        const std::size_t idEnd = line.find(' ', at + told.size());
        ASSERT_NE(idEnd, std::string::npos) << line;
        named.push_back(line.substr(at + told.size(), idEnd - at - told.size()));
        EXPECT_EQ(line.substr(idEnd),
                  " could not be deleted on the server: 5010-777 The job is held.\\u000a)")
            << s.step;
    }
    // Each names the job it made, the one the refused delete named.
    for (const std::string& id : named) {
        bool asked = false;
        for (const auto& [code, text] : sim.requests())
            asked |= code == 3 && text.find("zO" + id + "\n") != std::string::npos;
        EXPECT_TRUE(asked) << "job " << id;
    }
    // Nothing else pending: the refusal is the exception itself.
    EXPECT_EQ(lineAfter(run.out, "create noid: "),
              "OServerException(5010-777 The job is held.\\u000a)");
}

// A job made in one step whose identifier cannot reach Java, because the heap is full or the
// class of the bridge's exception is missing, is deleted again, and Java sees why.
TEST(PrintNatives, AJobWhoseIdentifierCannotBeHandedOnIsDeleted)
{
    SimulatorProcess sim;
    sim.setScript("rule command 18\n"
                  "out 1.0.10175.1.3.1.7 = 77\\n\n"
                  "rule command 3\n");
    ASSERT_TRUE(sim.start());
    auto deletes = [&] {
        int n = 0;
        for (const auto& [code, text] : sim.requests())
            n += code == 3 && text.find("zO77\n") != std::string::npos;
        return n;
    };

    JavaProgram full{{"full heap create", "127.0.0.1", sim.portText()}, {"-Xmx16m"}};
    full.mainClass = "Faults";
    ProgramResult run = full.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.out << run.err;
    EXPECT_EQ(lineAfter(run.out, "create free: "), "answered true 77");
    const std::string raised = lineAfter(run.out, "create full: ");
    EXPECT_TRUE(raised == "raised OServerException(out of memory)" ||
                raised.rfind("raised OutOfMemoryError(", 0) == 0)
        << raised;
    EXPECT_EQ(deletes(), 1) << "the job made with the heap full, and only that one";

    JavaProgram hidden{{"com.norvel.luc.communication.OServerException", "Faults", "hidden",
                        "127.0.0.1", sim.portText(), "create"}};
    hidden.mainClass = "Hidden";
    run = hidden.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.out << run.err;
    EXPECT_EQ(lineAfter(run.out, "create: "),
              "URuntimeException(com/norvel/luc/communication/OServerException)");
    EXPECT_EQ(deletes(), 2);
}
