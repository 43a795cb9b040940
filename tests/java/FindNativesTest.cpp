// Finding objects from a real JVM: pages of "CHUNKSIZE" objects gathered into one array, jobs
// with their documents split by the saved document-attribute identifiers, the server's error
// text in the caller's StringBuffer next to the objects, totals that grow or are exceeded.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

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

// A page of printers prefix1 to prefixN of s1 in the simulator's script text.
std::string printers(const std::string& prefix, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        const std::string name = prefix + std::to_string(i);
        text += name + "\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = " + name + "\\n";
    }
    return text;
}

// The lines of a trace log as the group tag and the text, without the time, the indentation
// of nested scopes and the digits of addresses.
std::vector<std::string> traceLines(const TempWorkspace& trace)
{
    std::vector<std::string> lines;
    for (const std::string& line : trace.lines("trace.log")) {
        // Date and time, then the group tag and the text.
        const std::size_t tag = line.find(' ', line.find(' ') + 1);
        if (tag == std::string::npos)
            continue;
        std::string text;
        for (std::size_t i = tag + 1; i < line.size(); ++i)
            if (line[i] != ' ' || (!text.empty() && text.back() != ' '))
                text += line[i];
        const std::size_t hex = text.find(" 0x");
        if (hex != std::string::npos)
            text = text.substr(0, hex + 3);
        lines.push_back(text);
    }
    return lines;
}

std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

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
    EXPECT_FALSE(hasJniWarning(run)) << run.err;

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
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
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
    const std::vector<std::string> lines = traceLines(trace);
    const std::set<std::string> seen(lines.begin(), lines.end());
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
    EXPECT_FALSE(hasJniWarning(run)) << run.err;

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

// Counts a server announces that are not true size nothing: an answer of two objects after a
// count the heap cannot hold, or one far beyond it, comes back whole in a small heap, and the
// objects beyond a count too small all find their places, in order.
TEST(FindNatives, AnnouncedCountsDoNotSizeTheResult)
{
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
    sim.setScript("rule contains countmax\nout TOTAL_OBJECTS=2147483647\\n\nout " +
                  printers("m", 2) + "\nrule contains counthuge\nout TOTAL_OBJECTS=500000000\\n\n" +
                  "out " + printers("h", 2) + "\nrule contains countunder\n" +
                  "out TOTAL_OBJECTS=1\\n\nout " + printers("u", 20000) + "\n");
    ASSERT_TRUE(sim.start());
    JavaProgram java{{"counts", "127.0.0.1", sim.portText(), "countmax", "counthuge", "countunder"},
                     {"-Xmx24m"}};
    java.mainClass = "Faults";
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    EXPECT_EQ(lineAfter(run.out, "printers countmax: "), "ok 2 m1..m2 nulls=0 errors=");
    EXPECT_EQ(lineAfter(run.out, "printers counthuge: "), "ok 2 h1..h2 nulls=0 errors=");
    EXPECT_EQ(lineAfter(run.out, "printers countunder: "), "ok 20000 u1..u20000 nulls=0 errors=");
}

// A server whose answer never ends meets the bound on one reply: objects past as many as the
// bound lets through end the search with an exception that says so (an answer of exactly that
// many still comes back whole), and bytes past the bound are cut by the connection, the search
// saying so in its errors. Without a bound of
// its own the search ends when the heap does, with an exception Java sees, and the next search
// works.
TEST(FindNatives, EndlessAnswersStopAtTheReplyBound)
{
    // Objects of a name line alone, so that a hundred of them stay well within 1600 bytes.
    auto tiny = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "e\\n";
        return text;
    };
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
    sim.setScript("rule contains endlessobjects\nout TOTAL_OBJECTS=100\\n\nout " + tiny(100) +
                  "\nagain\n"
                  "rule contains endlessblank\nout TOTAL_OBJECTS=1\\n\nout\nagain\n"
                  "rule contains exact100\nout TOTAL_OBJECTS=100\\n\nout " + tiny(100) +
                  "\nrule contains over100\nout TOTAL_OBJECTS=100\\n\nout " + tiny(101) +
                  "\nrule contains countmax\nout TOTAL_OBJECTS=2\\n\nout " + printers("m", 2) +
                  "\nrule contains zpendlessjobs\nout TOTAL_OBJECTS=1\\n\nout ej:1\\n"
                  "1.0.10175.1.3.1.0 = 1\\n1.0.10175.1.3.1.1 = " +
                  std::string(200, 'j') + "\\n\nagain\n");
    ASSERT_TRUE(sim.start());

    // 1600 bytes of text make a bound of 100 objects.
    const std::string stopped = "OServerException(The search was stopped: the server's answer "
                                "holds more than 100 objects, more than the client takes "
                                "(XN_REPLY_LIMIT).)";
    const std::string cut = "The bound is 1600 bytes (XN_REPLY_LIMIT).";
    JavaProgram bounded{{"counts", "127.0.0.1", sim.portText(), "exact100", "over100",
                         "endlessblank", "endlessobjects", "jobs:endlessjobs", "countmax"},
                        {"-Xmx16m"},
                        {{"XN_REPLY_LIMIT", "1600"}, {"CHUNKSIZE", "10"}}};
    bounded.mainClass = "Faults";
    const ProgramResult run = bounded.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.out << run.err;
    EXPECT_EQ(lineAfter(run.out, "printers exact100: "), "ok 100 .. nulls=0 errors=");
    // Objects denser than the bytes bound allows end at the object bound, in one reply or in
    // one that never ends.
    for (const char* filter : {"over100", "endlessobjects"})
        EXPECT_EQ(lineAfter(run.out, std::string("printers ") + filter + ": "), stopped) << filter;
    // A reply that never ends, of empty messages or of jobs, ends at the connection's bound.
    for (const char* filter : {"endlessblank", "jobs:endlessjobs"}) {
        const std::string line = lineAfter(run.out, std::string("printers ") + filter + ": ");
        EXPECT_EQ(line.rfind("ok ", 0), 0u) << filter << ": " << line;
        EXPECT_NE(line.find(cut), std::string::npos) << filter << ": " << line;
    }
    EXPECT_EQ(lineAfter(run.out, "printers countmax: "), "ok 2 m1..m2 nulls=0 errors=");

    JavaProgram unbounded{{"counts", "127.0.0.1", sim.portText(), "endlessobjects", "countmax"},
                          {"-Xmx16m"}};
    unbounded.mainClass = "Faults";
    const ProgramResult full = unbounded.run();
    ASSERT_EQ(full.exitCode, 0) << full.out << full.err;
    EXPECT_FALSE(hasJniWarning(full)) << full.out << full.err;
    const std::string ended = lineAfter(full.out, "printers endlessobjects: ");
    EXPECT_TRUE(ended == "OServerException(out of memory)" ||
                ended.rfind("OutOfMemoryError(", 0) == 0)
        << ended;
    EXPECT_EQ(lineAfter(full.out, "printers countmax: "), "ok 2 m1..m2 nulls=0 errors=");
}

// A heap too small for an answer that never ends: whichever allocation meets the full heap (an
// object, an attribute, one of the many short values, the array) and whichever way the bridge
// gives up there, the search raises an exception that Java sees, never a bare null, on the
// road of a server's objects and on the jobs road, each in a JVM of its own at several sizes
// (where the heap runs out differs from size to size); and the next search works.
TEST(FindNatives, FullHeapRaisesOnEveryRoad)
{
    std::string values;
    for (int i = 0; i < 40; ++i)
        values += " v" + std::to_string(i);
    std::string jobs, printersWithValues;
    for (int i = 0; i < 100; ++i) {
        jobs +=
            "em:1\\n1.0.10175.1.3.1.0 = 1\\n1.0.10175.1.3.1.1 = j\\n1.0.10175.1.3.1.2 =" + values +
            "\\n";
        printersWithValues += "pv\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = pv\\n"
                              "1.0.10175.1.3.0.1 =" +
                              values + "\\n";
    }
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
    sim.setScript("rule contains zpendlessjobs\nout TOTAL_OBJECTS=100\\n\nout " + jobs +
                  "\nagain\nrule contains endlessvalues\nout TOTAL_OBJECTS=100\\n\nout " +
                  printersWithValues +
                  "\nagain\nrule contains countmax\nout TOTAL_OBJECTS=2\\n\nout " +
                  printers("m", 2) + "\n");
    ASSERT_TRUE(sim.start());
    for (const char* road : {"jobs:endlessjobs", "endlessvalues"}) {
        for (const char* heap : {"-Xmx10m", "-Xmx12m", "-Xmx14m", "-Xmx16m", "-Xmx22m"}) {
            JavaProgram java{{"counts", "127.0.0.1", sim.portText(), road, "countmax"}, {heap}};
            java.mainClass = "Faults";
            const ProgramResult run = java.run();
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            EXPECT_FALSE(hasJniWarning(run)) << run.out << run.err;
            const std::string ended = lineAfter(run.out, std::string("printers ") + road + ": ");
            EXPECT_TRUE(ended == "OServerException(out of memory)" ||
                        ended.rfind("OutOfMemoryError(", 0) == 0)
                << road << " " << heap << ": " << ended;
            EXPECT_EQ(lineAfter(run.out, "printers countmax: "), "ok 2 m1..m2 nulls=0 errors=")
                << road << " " << heap;
        }
    }
}

namespace
{

// The paged query engine's answers that only tell: a finder may ask them once or several
// times in a row.
const std::set<std::string> engineQuestions = {
    "firstQuery",          "moreObjectsReceived", "notFinishedYet", "haveObjects",
    "haveDocuments",       "jobsQueried",         "getObject",      "getDocument",
    "getAssociatedServer", "getObjectName",       "totalObjects",   "previousTotal",
    "currentObjectIndex"};

// The calls of the paged query engine in a trace of traceLines, in order, each with what its
// scope wrote ("result=", "rc=" and its comments): "queryJobsAndDocuments rc= 0". A question
// asked again at once with the same answer stands once.
std::vector<std::string> engineCalls(const std::vector<std::string>& traced)
{
    std::vector<std::string> calls;
    std::map<std::string, std::vector<std::string>> written; // by group tag, since the scope began
    for (const std::string& line : traced) {
        const std::size_t blank = line.find(' ');
        if (line.rfind("QM", 0) != 0 || blank == std::string::npos)
            continue;
        const std::string tag = line.substr(0, blank), text = line.substr(blank + 1);
        const std::string scope = "QueryManager::";
        if (text.rfind("> ", 0) == 0) {
            written[tag].clear();
        } else if (text.rfind("< ", 0) == 0 && text.find(scope) != std::string::npos) {
            std::string name = text.substr(text.find(scope) + scope.size());
            name = name.substr(0, name.find('('));
            std::string call = name;
            for (const std::string& value : written[tag])
                call += " " + value;
            written[tag].clear();
            if (!(engineQuestions.count(name) && !calls.empty() && calls.back() == call))
                calls.push_back(call);
        } else {
            written[tag].push_back(text);
        }
    }
    return calls;
}

// What the jobs road answers on the pages of jobpages.script: the Java objects of each search
// (a line per printer and set of saved document-attribute identifiers) and the calls of the
// paged query engine that the searches made, with its answers.
struct JobsRoadAnswers {
    std::vector<std::string> objects;
    std::vector<std::string> calls;
};

JobsRoadAnswers runJobsRoad()
{
    TempWorkspace trace;
    trace.write("trace.cfg", "enabled=y\nlog-functions=y\nlog-variables=y\nlog-comments=y\n"
                             "log-trace-groups=QM??\n");
    SimulatorProcess sim;
    std::ifstream script(XN_SOURCE_DIR "/tests/java/data/jobpages.script");
    std::stringstream text;
    text << script.rdbuf();
    sim.setScript(text.str());
    EXPECT_TRUE(sim.start());
    JavaProgram java{{"jobpages", "127.0.0.1", sim.portText(), "pgmain", "pgodd", "pgmore"},
                     {},
                     {{"XNBASE", trace.dir()}, {"XN_REGISTRY", trace.path("registry")}}};
    const ProgramResult run = java.run();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.out << run.err;
    JobsRoadAnswers answers;
    for (const std::string& line : linesAfter(run.out, "pg"))
        answers.objects.push_back("pg" + line);
    answers.calls = engineCalls(traceLines(trace));
    return answers;
}

const char* const RECORDED_OBJECTS = XN_SOURCE_DIR "/tests/java/data/jobpages.expected";
const char* const RECORDED_CALLS = XN_SOURCE_DIR "/tests/java/data/jobpages.calls";

} // namespace

// The jobs of a printer reach Java as they did when every job and document was first made a
// library object: the same objects, attributes, values and documents in the same order, under
// four sets of saved document-attribute identifiers, over pages with empty, multi-valued,
// repeated, quoted and unrequested attributes and pages that break the rules
// (jobpages.expected holds what that road gave on these replies); and the finder drives its
// query engine as it did then, the same calls in the same order with the same answers
// (jobpages.calls). tests/java/record-jobpages records both anew once a change is meant.
TEST(FindNatives, JobsRoadAnswersAsRecorded)
{
    const JobsRoadAnswers answers = runJobsRoad();
    const std::vector<std::string> objects = fileLines(RECORDED_OBJECTS);
    ASSERT_EQ(objects.size(), 12u);
    ASSERT_EQ(answers.objects.size(), objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(answers.objects[i], objects[i]);

    const std::vector<std::string> calls = fileLines(RECORDED_CALLS);
    ASSERT_FALSE(calls.empty());
    std::size_t same = 0;
    while (same < answers.calls.size() && same < calls.size() && answers.calls[same] == calls[same])
        ++same;
    EXPECT_EQ(same, calls.size()) << "first difference at call " << same + 1 << ": "
                                  << (same < answers.calls.size() ? answers.calls[same] : "<end>");
    EXPECT_EQ(answers.calls.size(), calls.size());
}

// Not a test: the step that records the answers of the jobs road anew (tests/java/record-jobpages
// runs it on purpose).
TEST(FindNatives, DISABLED_RecordJobsRoad)
{
    const JobsRoadAnswers answers = runJobsRoad();
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (const auto& [path, lines] : {std::pair{RECORDED_OBJECTS, &answers.objects},
                                      std::pair{RECORDED_CALLS, &answers.calls}}) {
        std::ofstream out(path);
        for (const std::string& line : *lines)
            out << line << "\n";
        ASSERT_TRUE(out.good()) << path;
    }
}
