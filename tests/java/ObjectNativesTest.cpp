// The object operation natives from a real JVM against the simulator's object set: printers,
// queues, transforms and media created, changed, listed, paused, resumed and deleted; failures
// raised by the bridge's exception rules; attributes that cannot be converted send nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "JavaProgram.h"
#include "JobSimulator.h"
#include "TempWorkspace.h"

namespace
{

bool namesObject(const std::string& request, const std::string& name)
{
    const std::vector<std::string> lines = operationLines(request);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind("zO", 0) == 0 && line.size() >= name.size() + 2 &&
               line.compare(line.size() - name.size(), name.size(), name) == 0;
    });
}

// The codes of the requests that named the object, in order.
std::vector<int> codesFor(const JobSimulator& sim, const std::string& name)
{
    std::vector<int> codes;
    for (const auto& [code, text] : sim.requests())
        if (namesObject(text, name))
            codes.push_back(code);
    return codes;
}

} // namespace

TEST(ObjectNatives, OperationsReachTheServerAndFailuresRaiseByTheRules)
{
    JobSimulator sim;
    ASSERT_TRUE(sim.start());
    SimulatorProcess victim;
    ASSERT_TRUE(victim.start());
    TempWorkspace handOver;
    JavaProgram java{{"objects", "127.0.0.1", sim.portText(), victim.portText(), handOver.dir()}};
    std::future<ProgramResult> running = std::async(std::launch::async, [&] { return java.run(); });
    // Once the Java side is connected to the victim, the victim goes away. A JVM under the
    // sanitizers on a loaded machine may take most of a minute to get there.
    for (int i = 0; i < 2400 && !handOver.exists("ready"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(handOver.exists("ready"));
    const std::string victimPort = victim.portText();
    victim.stop();
    handOver.write("done", "");
    const ProgramResult run = running.get();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;

    const struct {
        const char* step;
        std::string expected;
    } steps[] = {
        {"connect", "ok"},
        {"printer create", "ok"},
        {"printer set", "ok"},
        {"printer list", "ok Hall 2"},
        {"printer pause", "ok"},
        {"printer resume", "ok"},
        {"printer delete", "ok"},
        {"queue create", "ok"},
        {"queue set", "ok"},
        {"queue list", "ok Night"},
        {"queue pause", "ok"},
        {"queue resume", "ok"},
        {"queue delete", "ok"},
        {"transform create", "ok"},
        {"transform set", "ok"},
        {"transform list", "ok to PostScript"},
        {"transform delete", "ok"},
        {"medium create", "ok"},
        {"medium set", "ok"},
        {"medium list", "ok legal"},
        {"medium delete", "ok"},
        {"set null value", "OServerException(out of memory)"},
        {"set null element", "OServerException(kein Speicher)"},
        {"create null name", "OServerException(kein Speicher)"},
        {"connect victim", "ok"},
        // An object operation answers 1 for a server it cannot reach: the library's text; a
        // document that cannot be opened answers 452: the Java side's text for it, and the job
        // that the unreachable server cannot delete is told beside it.
        {"add unreachable",
         "OServerException(The print server cannot be reached.) suppressing OServerException(The "
         "job 1 could not be deleted on the server: Cannot connect to the server "
         "127.0.0.1:" +
             victimPort + ". The connection was refused.)"},
        {"asked", "[Error_452]"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(lineAfter(run.out, std::string(s.step) + ": "), s.expected) << s.step;
    const std::string unreachable = lineAfter(run.out, "pause unreachable: ");
    EXPECT_EQ(unreachable.rfind("OServerException(", 0), 0u) << unreachable;
    EXPECT_NE(unreachable.find(victimPort), std::string::npos) << unreachable;
    // A failure of the server itself carries the library's message (the server's text).
    const std::string deleted = lineAfter(run.out, "printer list deleted: ");
    EXPECT_EQ(deleted.rfind("OServerException(", 0), 0u) << deleted;
    EXPECT_NE(deleted.find("pj"), std::string::npos) << deleted;
    const std::string unknown = lineAfter(run.out, "resume unknown: ");
    EXPECT_NE(unknown.find("nosuch"), std::string::npos) << unknown;

    EXPECT_EQ(codesFor(sim, "pj"), (std::vector<int>{2, 16, 7, 9, 14, 3, 7}));
    EXPECT_EQ(codesFor(sim, "qj"), (std::vector<int>{2, 16, 7, 9, 14, 3}));
    EXPECT_EQ(codesFor(sim, "tj"), (std::vector<int>{2, 16, 7, 3}));
    EXPECT_EQ(codesFor(sim, "mj"), (std::vector<int>{2, 16, 7, 3}));
    // Attributes that could not be converted sent nothing for p1 and q1 (the pause went to the
    // victim).
    EXPECT_EQ(codesFor(sim, "p1"), std::vector<int>{});
    EXPECT_EQ(codesFor(sim, "q1"), std::vector<int>{});

    // The pause carried its operation message; a queue's create no attributes of its own.
    std::string pause, queueCreate;
    for (const auto& [code, text] : sim.requests()) {
        if (code == 9 && namesObject(text, "pj"))
            pause = text;
        if (code == 2 && namesObject(text, "qj"))
            queueCreate = text;
    }
    EXPECT_NE(pause.find("1.0.10175.1.3.0.5"), std::string::npos) << pause;
    EXPECT_NE(pause.find("lunch"), std::string::npos) << pause;
    EXPECT_EQ(queueCreate.find("1.0.10175.1.3.0.1"), std::string::npos) << queueCreate;

    // A job lists its own attributes, then those of its documents.
    const std::string job = lineAfter(run.out, "job list: ");
    const std::size_t jobName = job.find("1.0.10175.1.3.1.1=quarterly report;");
    const std::size_t firstDocument = job.find("1.0.10175.1.3.15.0=1;");
    const std::size_t secondDocument = job.find("1.0.10175.1.3.15.0=2;");
    EXPECT_NE(jobName, std::string::npos) << job;
    EXPECT_LT(jobName, firstDocument) << job;
    EXPECT_LT(firstDocument, secondDocument) << job;
    EXPECT_NE(secondDocument, std::string::npos) << job;
}
