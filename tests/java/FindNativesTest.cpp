// Finding objects from a real JVM: pages of "CHUNKSIZE" objects gathered into one array, jobs
// with their documents split by the saved document-attribute identifiers, the server's error
// text in the caller's StringBuffer next to the objects, totals that grow or are exceeded.
#include <gtest/gtest.h>

#include <set>

#include "JavaProgram.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"

namespace
{

// Pages the simulator's script gives for the finds whose filter names them.
const char* const SCRIPT = "rule contains boom\n"
                           "out TOTAL_OBJECTS=2\\n\n"
                           "out b1\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = b1\\n\n"
                           "err 5010-099 The server broke off.\\n\n"
                           "rule contains grow\n"
                           "out TOTAL_OBJECTS=2\\n\n"
                           "out g1\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = g1\\n"
                           "g2\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = g2\\n\n"
                           "out TOTAL_OBJECTS=1\\n\n"
                           "out g3\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = g3\\n\n"
                           "rule contains overflow\n"
                           "out TOTAL_OBJECTS=1\\n\n"
                           "out o1\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = o1\\n"
                           "o2\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = o2\\n\n";

std::string printer(const std::string& name, const std::string& description = "")
{
    return " OCommDestination(" + name + "@s1)[1.0.10175.1.3.0.1=" + description +
           ";1.0.10175.1.3.2.0=" + name + ";]";
}

} // namespace

TEST(FindNatives, PagesGatherIntoOneArrayWithErrorsBesideTheObjects)
{
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
    sim.setScript(SCRIPT);
    ASSERT_TRUE(sim.start());
    JavaProgram java{{"find", "127.0.0.1", sim.portText()}, {}, {{"CHUNKSIZE", "2"}}};
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run.err)) << run.err;

    const struct {
        const char* step;
        std::string expected;
    } steps[] = {
        {"printers ", "ok 5:" + printer("pa", "printer a") + printer("pb") +
                          printer("pc", "printer c") + printer("pd") + printer("pe") + " errors="},
        {"printers boom",
         "ok 1:" + printer("b1") + " errors=5010-099 The server broke off.\\u000a"},
        {"printers grow", "ok 3:" + printer("g1") + printer("g2") + printer("g3") + " errors="},
        {"printers overflow", "ok 2:" + printer("o1") + printer("o2") + " errors="},
        // The saved identifiers stay off the jobs and are all their documents keep.
        {"jobs", "ok 2: OCommJob(report@1)[1.0.10175.1.3.1.1=report;]"
                 " doc[1.0.10175.1.3.15.0=1;1.0.10175.1.3.1.107=12;]"
                 " doc[1.0.10175.1.3.15.0=2;1.0.10175.1.3.1.107=;]"
                 " OCommJob(memo@2)[1.0.10175.1.3.1.1=memo;]"
                 " doc[1.0.10175.1.3.15.0=1;1.0.10175.1.3.1.107=;]"},
        // A first page that fails ends the search with what the server said.
        {"jobs unknown", "ok 0: errors=5010-002 Printer nosuch not found.\\u000a"},
        {"named", "ok 2: OCommDestination(pc@s1)[] OCommDestination(pa@s1)[]"},
        {"none", "ok 0:"},
        {"bad class", "URuntimeException(invalid class requested)"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(lineAfter(run.out, std::string(s.step) + ": "), s.expected) << s.step;

    // Every find (the job query is a request of its own) asked for pages of two; the selection
    // attributes went with the named find.
    int finds = 0, named = 0;
    for (const std::string& line : sim.log()) {
        if (line.rfind("request ", 0) != 0 || line.find(" command=7 ") == std::string::npos)
            continue;
        ++finds;
        const std::string text = sim.readRecord(line.substr(line.rfind("file=") + 5));
        EXPECT_NE(text.find("zVCHUNKSIZE=2\n"), std::string::npos) << text;
        if (text.find("zOpc") != std::string::npos) {
            ++named;
            EXPECT_NE(text.find("printer c"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(finds, 6);
    EXPECT_EQ(named, 1);
}

// The jobs of a printer asked for as objects of any class of the table: jobs come with their
// documents, a class that cannot take documents is refused by name; the JVM never falls.
TEST(FindNatives, JobsRoadWithAnyClassAnswersOrRaises)
{
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
    ASSERT_TRUE(sim.start());
    JavaProgram java{{"jobs road", "127.0.0.1", sim.portText()}};
    java.mainClass = "Faults";
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run.err)) << run.err;
    EXPECT_EQ(lineAfter(run.out, "jobs as 1.0.10175.1.3.1: "),
              "ok 2: OCommJob(report@1)[] doc[] doc[] OCommJob(memo@2)[] doc[]");
    for (const char* cls :
         {"1.2.840.113554.1.1.3.51", "1.0.10175.1.3.2", "1.0.10175.1.3.3", "1.0.10175.1.3.4",
          "1.0.10175.1.3.18", "1.0.10175.1.3.17", "1.0.10175.1.3.10", "1.3.57.0.4.1.3.101"})
        EXPECT_EQ(lineAfter(run.out, std::string("jobs as ") + cls + ": "),
                  "URuntimeException(addDocument)")
            << cls;
}

// What a find writes to the trace: each attribute converted in a scope of its own, the object
// converted, and the paged query engine's answers.
TEST(FindNatives, TraceShowsConversionsAndTheEnginesAnswers)
{
    TempWorkspace trace;
    trace.write("trace.cfg", "enabled=y\nlog-functions=y\nlog-variables=y\n"
                             "log-trace-groups=GCAS GCAT QMGN QMGS QMTO QMHO\n");
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
    ASSERT_TRUE(sim.start());
    JavaProgram java{
        {"find", "127.0.0.1", sim.portText()},
        {},
        {{"CHUNKSIZE", "2"}, {"XNBASE", trace.dir()}, {"XN_REGISTRY", trace.path("registry")}}};
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::set<std::string> seen;
    for (const std::string& line : trace.lines("trace.log")) {
        // Date and time, then the group tag and the text.
        const std::size_t tag = line.find(' ', line.find(' ') + 1);
        if (tag == std::string::npos)
            continue;
        // The tag and the text, the indentation of nested scopes taken out.
        std::string text;
        for (std::size_t i = tag + 1; i < line.size(); ++i)
            if (line[i] != ' ' || (!text.empty() && text.back() != ' '))
                text += line[i];
        const std::size_t hex = text.find(" 0x");
        if (hex != std::string::npos)
            text = text.substr(0, hex + 3);
        seen.insert(text);
    }
    for (const char* expected :
         {"GCAT < convertAttribute()", "GCAS i_cObject= 0x", "GCAS numAttrs= 4", "QMGN result= pa",
          "QMGS result= s1", "QMTO result= 5", "QMHO result= 1"})
        EXPECT_TRUE(seen.count(expected)) << expected;
}

// Jobs of no, one and three documents over pages of two, with attributes of no, one and
// several values: every OAttribute carries its own values in order although the identifiers
// repeat from job to job, the job's identifier and name come last, and the saved
// document-attribute identifiers split jobs and documents as they stand at each search.
TEST(FindNatives, JobsAndDocumentsKeepEveryAttributeAndValueInOrder)
{
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/jobs.txt"});
    ASSERT_TRUE(sim.start());
    JavaProgram java{{"jobs", "127.0.0.1", sim.portText()}, {}, {{"CHUNKSIZE", "2"}}};
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run.err)) << run.err;

    const std::string users = "1.0.10175.1.3.1.2=", priority = "1.0.10175.1.3.1.31=",
                      number = "1.0.10175.1.3.15.0=", pages = "1.0.10175.1.3.1.107=";
    // The job's identifier and name, asked for, come after the converted attributes.
    auto job = [](const std::string& name, const std::string& id, const std::string& attributes) {
        return " OCommJob(" + name + "@" + id + ")[" + attributes + "1.0.10175.1.3.1.0=" + id +
               ";1.0.10175.1.3.1.1=" + name + ";]";
    };
    const struct {
        const char* step;
        std::string expected;
    } steps[] = {
        {"saved 1.0.10175.1.3.15.0 1.0.10175.1.3.1.107",
         "ok 3:" + job("bare", "1", users + "ann|bob|cy;" + priority + "10;") +
             job("single", "2", users + "dee;" + priority + ";") + " doc[" + number + "1;" +
             pages + "5|6;]" + job("triple", "3", users + ";" + priority + "30;") + " doc[" +
             number + "1;" + pages + ";] doc[" + number + "2;" + pages + "7;] doc[" + number +
             "3;" + pages + "8|9|10;] errors="},
        {"saved 1.0.10175.1.3.1.107",
         "ok 3:" + job("bare", "1", users + "ann|bob|cy;" + priority + "10;" + number + ";") +
             job("single", "2", users + "dee;" + priority + ";" + number + ";") + " doc[" +
             pages + "5|6;]" + job("triple", "3", users + ";" + priority + "30;" + number + ";") +
             " doc[" + pages + ";] doc[" + pages + "7;] doc[" + pages + "8|9|10;] errors="},
        {"saved ",
         "ok 3:" + job("bare", "1", users + "ann|bob|cy;" + priority + "10;" + number + ";" +
                                        pages + ";") +
             job("single", "2", users + "dee;" + priority + ";" + number + ";" + pages + ";") +
             " doc[]" +
             job("triple", "3", users + ";" + priority + "30;" + number + ";" + pages + ";") +
             " doc[] doc[] doc[] errors="},
    };
    for (const auto& s : steps)
        EXPECT_EQ(lineAfter(run.out, std::string(s.step) + ": "), s.expected) << s.step;
}
