// The job, destination and server operation natives from a real JVM against the simulator's
// object set: each reaches the server as its request on the object named, and a server that
// refuses makes each raise the server's text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "JavaProgram.h"
#include "JobSimulator.h"

namespace
{

const char* const STEPS[] = {
    "job pause",           "job resume",         "job promote",
    "job reorder after",   "job reorder before", "job reorder to printer",
    "job resubmit",        "job set",            "job delete",
    "destination disable", "destination enable", "destination pause job",
    "destination shutdown", "destination space", "destination create",
    "destination delete",  "destination create DD", "destination set DD",
    "destination delete DD", "destination create DJ", "destination set DJ",
    "destination delete DJ", "print job",        "create job",
    "server set",          "server list",
};

// The request codes, in order, of the requests whose object line names the object.
std::vector<int> codesFor(const JobSimulator& sim, const std::string& name)
{
    std::vector<int> codes;
    for (const auto& [code, text] : sim.requests()) {
        for (const std::string& line : operationLines(text)) {
            if (line == "zO" + name) {
                codes.push_back(code);
                break;
            }
        }
    }
    return codes;
}

std::string requestOf(const JobSimulator& sim, int code, const std::string& name)
{
    for (const auto& [c, text] : sim.requests()) {
        if (c == code && text.find("\nzO" + name + "\n") != std::string::npos)
            return text;
    }
    return "";
}

ProgramResult runNatives(const JobSimulator& sim, const std::vector<std::string>& names)
{
    std::vector<std::string> args = {"natives", "127.0.0.1", sim.portText()};
    args.insert(args.end(), names.begin(), names.end());
    JavaProgram java{args};
    return java.run();
}

} // namespace

TEST(OperationNatives, EveryOperationReachesTheServerOnTheObjectNamed)
{
    JobSimulator sim;
    ASSERT_TRUE(sim.start());
    const ProgramResult run = runNatives(sim, {"1", "2", "p1", "s1"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    // The simulator has no shutdown or space of its own: it refuses them, and the refusal is
    // what Java sees.
    const std::map<std::string, std::string> refused = {
        {"destination shutdown", "OServerException(5010-007 Request 17 is not supported.\\u000a)"},
        {"destination space", "OServerException(5010-007 Request 22 is not supported.\\u000a)"},
        {"server list", "ok changed"},
        {"print job", "ok p1"},
        {"create job", "ok true"},
    };
    for (const char* step : STEPS) {
        const auto it = refused.find(step);
        EXPECT_EQ(lineAfter(run.out, std::string(step) + ": "),
                  it == refused.end() ? "ok" : it->second)
            << step;
    }

    // Pause, resume, promote, three reorders, resubmit, set and delete of job 1; the printer's
    // disable, enable, job pause, shutdown and space; create, set and delete of the others.
    EXPECT_EQ(codesFor(sim, "1"), (std::vector<int>{9, 14, 11, 24, 24, 24, 13, 16, 3}));
    EXPECT_EQ(codesFor(sim, "p1"), (std::vector<int>{13, 4, 5, 9, 17, 22}));
    EXPECT_EQ(codesFor(sim, "p1x"), (std::vector<int>{2, 3}));
    EXPECT_EQ(codesFor(sim, "p1d"), (std::vector<int>{2, 16, 3}));
    EXPECT_EQ(codesFor(sim, "p1j"), (std::vector<int>{2, 16, 3}));
    EXPECT_EQ(codesFor(sim, "s1"), (std::vector<int>{16, 7}));

    // What each request carried besides its object.
    const struct {
        int code;
        const char* object;
        const char* line;
    } carried[] = {
        {9, "1", "zx1.0.10175.1.3.0.5 =  \"lunch\""},
        {3, "1", "zx1.0.10175.1.3.0.5 =  \"gone\""},
        {13, "1", "zOp1"},
        {16, "1", "zx1.0.10175.1.3.0.1 =  \"changed\""},
        {9, "p1", "zx1.0.10175.1.3.0.5 =  \"jam\""},
        {9, "p1", "zj"},
        {17, "p1", "zx1.0.10175.1.3.0.5 =  \"night\""},
        {2, "p1d", "zx1.0.10175.1.3.0.1 =  \"changed\""},
        {16, "s1", "zx1.0.10175.1.3.0.1 =  \"changed\""},
    };
    for (const auto& c : carried) {
        const std::string request = requestOf(sim, c.code, c.object);
        EXPECT_NE(request.find(std::string("\n") + c.line + "\n"), std::string::npos)
            << c.code << " " << c.object << ": " << request;
    }
    // After, before and to a printer, in that order.
    std::vector<std::string> reorders;
    for (const auto& [code, text] : sim.requests()) {
        if (code == 24)
            reorders.push_back(operationLines(text).front());
    }
    EXPECT_EQ(reorders, (std::vector<std::string>{"za2", "zb2", "zpp1"}));
}

TEST(OperationNatives, RefusalsRaiseTheServersText)
{
    JobSimulator sim;
    ASSERT_TRUE(sim.start());
    // Every request on the objects of this run, and every creation, is refused.
    sim.sim.setScript("rule contains zOr\n  err 5010-100 Refused by the operator.\n"
                      "rule command 2\n  err 5010-100 Refused by the operator.\n");
    const ProgramResult run = runNatives(sim, {"rj", "rk", "rp", "rs"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    // A job whose creation was refused is no job: no result, or the server's text.
    const std::map<std::string, std::string> noJob = {{"print job", "ok no job"},
                                                      {"create job", "ok false"}};
    for (const char* step : STEPS) {
        const std::string line = lineAfter(run.out, std::string(step) + ": ");
        if (noJob.count(step) && line == noJob.at(step))
            continue;
        EXPECT_EQ(line.rfind("OServerException(", 0), 0u) << step << ": " << line;
        // A disable that fails reaches Java with the code 1 alone.
        if (std::string(step) != "destination disable") {
            EXPECT_NE(line.find("Refused by the operator."), std::string::npos) << step << ": " << line;
        }
    }
}
