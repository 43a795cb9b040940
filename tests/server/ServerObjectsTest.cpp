// The simulator's object set as a client sees it: operations change the objects and list
// replies show them; malformed and unknown requests get error text and the simulator goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "FindFixture.h"
#include "JobSimulator.h"
#include "ObjectItems.h"
#include "ProgramRun.h"
#include "SimpleStorage.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"
#include "ThinBinding.h"
#include "XnClient.h"
#include "XnJob.h"
#include "XnPrinter.h"

namespace
{

const char* const DATA = XN_SOURCE_DIR "/standins/server/data/objects.txt";

struct Answer {
    int rc = -1;
    std::string out, error;
};

// Sends a request text as it stands (with its NUL) to the simulator on a connection of its own.
Answer rawRequest(const SimulatorProcess& sim, const std::string& text)
{
    Answer answer;
    ThinBinding binding(Str("127.0.0.1"), sim.port(), 1);
    Str message;
    int rc = 0;
    XnClient client(rc, message, &binding, nullptr, nullptr, nullptr);
    if (rc != 0)
        return answer;
    std::string bytes = text + '\0';
    rc = client.sendCommand(bytes.data(), static_cast<long>(bytes.size()), message);
    Str out, error;
    if (rc == 0)
        rc = client.getResponse(out, error);
    answer.rc = rc;
    answer.out = out.ptr();
    answer.error = error.ptr();
    return answer;
}

class ServerObjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        XnObject::setRemoteHostAddress(Str("127.0.0.1"), sim.port());
    }

    Answer raw(const std::string& text) { return rawRequest(sim, text); }

    // The display listing of one object, or of every object of the class without a name.
    Answer show(const char* cls, const char* name)
    {
        XnObject o(cls);
        o.setUserName(Str("u@h"));
        o.setObjectName(Str(name));
        Str out, message;
        Answer answer;
        answer.rc = o.listAttributesForDisplay(out, message);
        answer.out = out.ptr();
        answer.error = message.ptr();
        return answer;
    }

    SimulatorProcess sim{{"--objects", DATA}};
};

const char* const PRINTER = "1.0.10175.1.3.2";
const char* const JOB = "1.0.10175.1.3.1";

TEST_F(ServerObjects, BadRequestsGetErrorText)
{
    auto req = [](int code, const std::string& lines) {
        return std::string("zC") + static_cast<char>(code) + "\n" + lines;
    };
    const struct {
        std::string text;
        const char* error;
    } rows[] = {
        {"garbage", "5010-001"},
        {req(5, "zOp1"), "5010-001"},
        {req(5, "bad line\n"), "5010-001"},
        {req(5, std::string("zOp\0x\n", 6)), "5010-001"},
        {req(99, ""), "5010-007"},
        {req(5, "zc1.0.10175.1.3.2\nzOnosuch\n"), "5010-002"},
        {req(2, "zcno-class\nzOx\n"), "5010-004"},
        {req(2, "zc1.0.10175.1.3.2\n"), "5010-005"},
        {req(26, "zc1.0.10175.1.3.2\nzOp1\n"), "5010-006"},
        // Each operation on an object the set does not hold is refused the same way.
        {req(1, "zc1.0.10175.1.3.2\nzOnosuch\n"), "5010-002 Object nosuch not found.\n"},
        {req(3, "zc1.0.10175.1.3.2\nzOnosuch\n"), "5010-002 Object nosuch not found.\n"},
        {req(7, "zc1.0.10175.1.3.2\nzOnosuch\n"), "5010-002 Object nosuch not found.\n"},
        {req(11, "zc1.0.10175.1.3.2\nzOnosuch\n"), "5010-002 Object nosuch not found.\n"},
        {req(23, "zc1.0.10175.1.3.2\nzOnosuch\n"), "5010-002 Object nosuch not found.\n"},
        {req(26, "zc1.0.10175.1.3.2\nzOnosuch\nzfa.ps\n"), "5010-002 Object nosuch not found.\n"},
    };
    for (const auto& row : rows) {
        Answer a = raw(row.text);
        EXPECT_EQ(a.rc, 1) << row.text;
        EXPECT_EQ(a.error.rfind(row.error, 0), 0u) << row.text << ": " << a.error;
    }
    // Still serving.
    EXPECT_EQ(show(PRINTER, "p1").rc, 0);
}

TEST_F(ServerObjects, CreateSetAndDestroyChangeTheObjectSet)
{
    XnPrinter p;
    p.setUserName(Str("u@h"));
    p.setObjectName(Str("p9"));
    p.setBindingName(Str("s1"));
    p.setUniqueAttribute(attr("colours", {"red", "green"}));
    p.setUniqueAttribute(attr("note", {"say \"hi\""}));
    Str message;
    ASSERT_EQ(p.create(message), 0) << message.ptr();

    // "+=" adds, "-=" removes, "==" returns to the default (drops the attribute).
    p.clearAttributes();
    p.appendAttributesString(Str("colours += blue colours -= red note=="));
    ASSERT_EQ(p.set(message), 0) << message.ptr();

    p.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.7", {"colours", "note"}));
    int count = 0;
    char* names = nullptr;
    ASSERT_EQ(p.listAttributes(nullptr, 0, 0, count, names, message), 0) << message.ptr();
    AttributeString colours;
    ASSERT_EQ(p.getAttribute(Str("colours"), colours), 0);
    Str first, second;
    colours.getNthValue(1, first);
    colours.getNthValue(2, second);
    EXPECT_STREQ(first.ptr(), "green");
    EXPECT_STREQ(second.ptr(), "blue");
    EXPECT_EQ(firstValue(p, "note"), "");

    ASSERT_EQ(p.disable(message), 0);
    EXPECT_NE(show(PRINTER, "p9").out.find("enabled = \"false\""), std::string::npos);
    ASSERT_EQ(p.destroy(message), 0);
    EXPECT_EQ(show(PRINTER, "p9").rc, 1);
    EXPECT_EQ(p.destroy(message), 1);
}

TEST_F(ServerObjects, PrinterOperationsReachItsJobs)
{
    // Name lines stand before each job's attributes, and before each of its documents'.
    const std::string before = show(JOB, "").out;
    ASSERT_EQ(before.rfind("p1:1\n", 0), 0u) << before;
    EXPECT_NE(before.find("\np1:1.2\n"), std::string::npos) << before;
    ASSERT_NE(before.find("\np1:2\n"), std::string::npos) << before;

    XnJob job;
    job.setUserName(Str("u@h"));
    job.setObjectName(Str("2"));
    Str message;
    ASSERT_EQ(job.promote(message), 0) << message.ptr();
    const std::string promoted = show(JOB, "").out;
    EXPECT_EQ(promoted.rfind("p1:2\n", 0), 0u) << promoted;
    EXPECT_NE(promoted.find("\np1:1\n"), std::string::npos) << promoted;

    XnPrinter p;
    p.setUserName(Str("u@h"));
    p.setObjectName(Str("p1"));
    ASSERT_EQ(p.removeAllJobs(message), 0) << message.ptr();
    EXPECT_EQ(show(JOB, "").out, "");
}

// An object file's attribute lines change the object as a request's would, in file order: "="
// sets, "+=" adds values, "-=" takes each named value once, "==" drops the attribute (a later
// line adds it again, at the end); a job's attribute lines behind its documents are the job's.
TEST(SimulatorObjectFile, AttributeLinesApplyInOrder)
{
    std::string wide = "object id-oc-printer wide s1\n";
    std::string wideListed = "wide\n";
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        wide += "    k" + std::to_string(i) + " = v" + std::to_string(i) + "\n";
    for (int i = 0; i < count; i += 2)
        wide += "    k" + std::to_string(i) + "==\n";
    for (int i = 1; i < count; i += 2)
        wideListed += "k" + std::to_string(i) + " = \"v" + std::to_string(i) + "\"\n";
    wide += "    k1 += w\n    k0 += back\n";
    wideListed.replace(wideListed.find("k1 = \"v1\"\n"), 10, "k1 = \"v1\" \"w\"\n");
    wideListed += "k0 = \"back\"\n";

    TempWorkspace ws;
    ws.write("objects.txt", "object id-oc-printer big s1\n"
                            "    a = 1\n"
                            "    b = x y\n"
                            "    a ==\n"
                            "    c = 3\n"
                            "    a = again\n"
                            "    b += z x\n"
                            "    b -= x x q\n"
                            "    d -= none\n"
                            "    c==\n"
                            "    e = 1 2 1 2 1 e -= 1 2 1\n"
                            "object id-oc-job 7 big\n"
                            "    1.0.10175.1.3.1.0 = 7\n"
                            "    document 1\n"
                            "        n = one\n"
                            "        n += two\n"
                            "    document 2\n"
                            "        n = three\n"
                            "        n ==\n"
                            "        m = four\n"
                            "    after = job\n"
                            "    1.0.10175.1.3.1.0 = seven\n" +
                                wide);
    SimulatorProcess sim{{"--objects", ws.path("objects.txt")}};
    ASSERT_TRUE(sim.start());
    const struct {
        const char* cls;
        std::string listed;
    } rows[] = {
        {PRINTER, "big\n"
                  "b = \"y\" \"z\"\n"
                  "a = \"again\"\n"
                  "e = \"2\" \"1\"\n" +
                      wideListed},
        {JOB, "big:7\n"
              "1.0.10175.1.3.1.0 = \"seven\"\n"
              "after = \"job\"\n"
              "big:7.1\n"
              "n = \"one\" \"two\"\n"
              "big:7.2\n"
              "m = \"four\"\n"},
    };
    for (const auto& row : rows) {
        const Answer a = rawRequest(sim, std::string("zC\x07\nzc") + row.cls +
                                             "\nzx1.3.57.0.4.3.3.999.4=1.3.57.0.4.3.6.999.6\n");
        EXPECT_EQ(a.rc, 0) << a.error;
        EXPECT_EQ(a.out, row.listed) << row.cls;
    }
}

// The printer names (their attribute 1.0.10175.1.3.2.0) a find returns, joined by "|", in the
// order of the reply; aim says what the find looks for; rc: the find's.
std::string foundNames(const std::function<void(XnPrinter&)>& aim, int& rc)
{
    XnPrinter query;
    query.setUserName(Str("u@h"));
    query.createAttribute(Str("1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.2.0"));
    aim(query);
    SimpleStorage<XnObject*> found;
    Str message;
    rc = query.findObjects(found, message, 0, 0);
    std::string names;
    for (const std::string& name : FindFixture::values(found, "1.0.10175.1.3.2.0"))
        names += (names.empty() ? "" : "|") + name;
    FindFixture::release(found);
    return names;
}

// A find by name takes that name exactly (a longer one that starts with it is another object),
// on the server named or on every server ("*"), in the set's order; a pattern takes every name
// it matches.
TEST(SimulatorFind, ANameFindsThatNameExactlyOnTheServersNamed)
{
    TempWorkspace ws;
    ws.write("objects.txt", "object id-oc-server s1\n"
                            "object id-oc-server s2\n"
                            "object id-oc-printer p2 s2\n    1.0.10175.1.3.2.0 = p2-on-s2\n"
                            "object id-oc-printer p20 s1\n    1.0.10175.1.3.2.0 = p20\n"
                            "object id-oc-printer p2 s1\n    1.0.10175.1.3.2.0 = p2-on-s1\n"
                            "object id-oc-printer p1 s2\n    1.0.10175.1.3.2.0 = p1\n");
    SimulatorProcess sim{{"--objects", ws.path("objects.txt")}};
    ASSERT_TRUE(sim.start());
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), sim.port());
    const struct {
        const char* name;
        const char* server;
        const char* found;
    } cases[] = {
        {"p2", "*", "p2-on-s2|p2-on-s1"},
        {"p2", "s1", "p2-on-s1"},
        {"p2", "s2", "p2-on-s2"},
        {"p20", "*", "p20"},
        {"p", "*", ""},
        {"p2*", "*", "p2-on-s2|p20|p2-on-s1"},
        {"p1", "s1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + ":" + c.name);
        int rc = 1;
        EXPECT_EQ(foundNames(
                      [&](XnPrinter& query) {
                          query.setObjectName(Str(c.name));
                          query.setBindingName(Str(c.server));
                      },
                      rc),
                  c.found);
        EXPECT_EQ(rc, 0);
    }
}

// A find filter's values stand in apostrophes, as the clients quote them: a backslash escapes
// an apostrophe or a backslash, any other backslash is itself, and a double quote quotes
// nothing.
TEST(SimulatorFilter, ValuesAreReadAsTheClientsQuoteThem)
{
    TempWorkspace ws;
    ws.write("objects.txt", "object id-oc-server s1\n    1.0.10175.1.3.3.0 = s1\n"
                            "object id-oc-printer p1 s1\n    1.0.10175.1.3.2.0 = \"a'b\"\n"
                            "object id-oc-printer p2 s1\n    1.0.10175.1.3.2.0 = \"a\\\"b\"\n"
                            "object id-oc-printer p3 s1\n    1.0.10175.1.3.2.0 = \"a\\\\b\"\n"
                            "object id-oc-printer p4 s1\n    1.0.10175.1.3.2.0 = \"a b\"\n"
                            "object id-oc-printer p5 s1\n    1.0.10175.1.3.2.0 = \"'x'\"\n");
    SimulatorProcess sim{{"--objects", ws.path("objects.txt")}};
    ASSERT_TRUE(sim.start());
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), sim.port());
    struct Case {
        const char* filter;
        int rc; // 0, or the find refused
        const char* found; // the names found, joined by "|"
    };
    const Case cases[] = {
        {"1.0.10175.1.3.2.0=='a\\'b'", 0, "a'b"},
        {"1.0.10175.1.3.2.0=='a\"b'", 0, "a\"b"},
        {"1.0.10175.1.3.2.0=='a\\\\b'", 0, "a\\b"},
        {"1.0.10175.1.3.2.0=='a\\b'", 0, "a\\b"},
        {"1.0.10175.1.3.2.0=='a b'", 0, "a b"},
        {"1.0.10175.1.3.2.0=='\\'x\\''", 0, "'x'"},
        {"(1.0.10175.1.3.2.0=='a b') || (1.0.10175.1.3.2.0=='a\\'b')", 0, "a'b|a b"},
        {"1.0.10175.1.3.2.0==\"a\\\"b\"", 0, ""},
        {"1.0.10175.1.3.2.0=='a b", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        int rc = 0;
        EXPECT_EQ(foundNames(
                      [&](XnPrinter& query) {
                          AttributeString filter;
                          filter.setName(Str("1.3.57.0.4.3.3.999.5"));
                          filter.push(Str(c.filter));
                          query.setUniqueAttribute(filter);
                          query.setBindingName(Str("*"));
                      },
                      rc),
                  c.found);
        EXPECT_EQ(rc != 0, c.rc != 0);
    }
}

// A name that several objects share (a printer named alike on several servers, a job number on
// two printers) names the first of them in the set's order, whichever road looks it up; a
// container before the name picks that container's.
TEST(SimulatorLookup, ASharedNameFindsTheFirstInTheSetsOrder)
{
    TempWorkspace ws;
    std::string objects = "object id-oc-server s1\nobject id-oc-server s2\nobject id-oc-server s3\n";
    for (const char* server : {"s2", "s1", "s3"})
        objects += std::string("object id-oc-printer pa ") + server +
                   "\n    1.0.10175.1.3.0.1 = \"pa of " + server + "\"\n    enabled = true\n";
    for (const char* printer : {"p1", "p2"})
        objects += std::string("object id-oc-printer ") + printer + " s1\n    enabled = true\n" +
                   "object id-oc-job 7 " + printer + "\n    1.0.10175.1.3.1.0 = 7\n" +
                   "    1.0.10175.1.3.1.43 = " + printer + "\n";
    ws.write("objects.txt", objects);
    SimulatorProcess sim{{"--objects", ws.path("objects.txt")}};
    ASSERT_TRUE(sim.start());
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), sim.port());
    const auto described = [&](const std::string& name) {
        const Answer a = rawRequest(sim, std::string("zC\x07\nzc") + PRINTER + "\nzO" + name +
                                             "\nzx1.3.57.0.4.3.3.999.7=1.0.10175.1.3.0.1 enabled\n");
        EXPECT_EQ(a.rc, 0) << name << ": " << a.error;
        return a.out;
    };
    EXPECT_EQ(described("pa"), "1.0.10175.1.3.0.1 = \"pa of s2\"\nenabled = \"true\"\n");
    for (const char* server : {"s1", "s2", "s3"})
        EXPECT_EQ(described(std::string(server) + ":pa"),
                  std::string("1.0.10175.1.3.0.1 = \"pa of ") + server +
                      "\"\nenabled = \"true\"\n");

    // The command-line program's road: the first pa is disabled, the others are not.
    ProgramRun xndisable;
    xndisable.path = std::string(XN_BINARY_DIR) + "/xndisable";
    xndisable.args = {"pa"};
    xndisable.environment = {{"XNHOST", "127.0.0.1"},
                             {"XN_SOCKET", sim.portText()},
                             {"XN_REGISTRY", ws.path("registry")}};
    ASSERT_EQ(xndisable.run().exitCode, 0);
    EXPECT_EQ(described("s2:pa"), "1.0.10175.1.3.0.1 = \"pa of s2\"\nenabled = \"false\"\n");
    EXPECT_EQ(described("s1:pa"), "1.0.10175.1.3.0.1 = \"pa of s1\"\nenabled = \"true\"\n");

    // Job 7 of p2 moved before job 7 of p1 is the first job 7 now.
    XnJob second;
    second.setUserName(Str("u@h"));
    second.setObjectName(Str("p2:7"));
    Str message;
    ASSERT_EQ(second.reorder(Str("p1:7"), XnObject::SCHEDULE_BEFORE, message), 0) << message.ptr();
    ProgramRun xnls = xndisable;
    xnls.path = std::string(XN_BINARY_DIR) + "/xnls";
    xnls.args = {"7"};
    const ProgramResult listed = xnls.run();
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("\n7    p2 "), std::string::npos) << listed.out;
    const Answer job = rawRequest(sim, std::string("zC\x07\nzc") + JOB +
                                           "\nzO7\nzx1.3.57.0.4.3.3.999.7=1.0.10175.1.3.1.43\n");
    EXPECT_EQ(job.out, "1.0.10175.1.3.1.43 = \"p2\"\n") << job.error;
}

// Moves of every kind, at random and in runs into one place (each of which halves the room
// there until the server spreads its order out), leave the queues in the order that a plain
// list of the jobs gives; a job moved to another printer and then cancelled is gone from both.
TEST(SimulatorMoves, AnySequenceOfMovesGivesTheOrderOfAPlainList)
{
    const std::vector<std::string> printers = {"p1", "p2"};
    // The set's order of every job, and each job's printer.
    std::list<std::string> model;
    std::map<std::string, std::string> printerOf;
    std::string objects = "object id-oc-server s1\n";
    for (const std::string& p : printers)
        objects += "object id-oc-printer " + p + " s1\n    enabled = true\n";
    for (int job = 1; job <= 36; ++job) {
        const std::string id = std::to_string(job), printer = printers[job % 3 == 0];
        objects += "object id-oc-job " + id + " " + printer + "\n    1.0.10175.1.3.1.0 = " + id +
                   "\n    1.0.10175.1.3.1.200 = pending\n";
        model.push_back(id);
        printerOf[id] = printer;
    }
    TempWorkspace ws;
    ws.write("objects.txt", objects);
    SimulatorProcess sim{{"--objects", ws.path("objects.txt"), "--events", "off"}};
    ASSERT_TRUE(sim.start());
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), sim.port());

    const auto modelQueue = [&](const std::string& printer) {
        std::vector<std::string> queue;
        for (const std::string& id : model)
            if (printerOf[id] == printer)
                queue.push_back(id);
        return queue;
    };
    enum Kind { Before, After, First, Last, Elsewhere, Cancel };
    std::mt19937 random(20261213);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto anyJob = [&] { return *std::next(model.begin(), static_cast<long>(pick(model.size()))); };
    int moves = 0;
    for (int batch = 0; batch < 40 && model.size() > 4; ++batch) {
        const Kind kind = static_cast<Kind>(pick(batch % 8 == 7 ? 6 : 5));
        // Mostly a few moves; now and then a long run into the same place.
        const int run = kind == Cancel ? 1 : pick(4) == 0 ? 40 + static_cast<int>(pick(30)) : 3;
        const std::string pivot = anyJob();
        for (int step = 0; step < run; ++step, ++moves) {
            std::string moved = anyJob();
            while (moved == pivot)
                moved = anyJob();
            SCOPED_TRACE("move " + std::to_string(moves) + ": job " + moved + ", kind " +
                         std::to_string(kind) + ", pivot " + pivot);
            XnJob job;
            job.setUserName(Str("u@h"));
            job.setObjectName(Str(moved.c_str()));
            Str message;
            int rc = 0;
            const std::string other = printers[printerOf[moved] == printers[0]];
            switch (kind) {
            case Before:
            case After:
                rc = job.reorder(Str(pivot.c_str()),
                                 kind == Before ? XnObject::SCHEDULE_BEFORE
                                                : XnObject::SCHEDULE_AFTER,
                                 message);
                break;
            case First:
                rc = job.promote(message);
                break;
            case Last:
            case Elsewhere:
                rc = job.reorder(Str((kind == Last ? printerOf[moved] : other).c_str()),
                                 XnObject::SCHEDULE_ON_PRINTER, message);
                break;
            case Cancel:
                rc = job.destroy(message);
                break;
            }
            ASSERT_EQ(rc, 0) << message.ptr();
            model.remove(moved);
            if (kind == Before || kind == After) {
                auto at = std::find(model.begin(), model.end(), pivot);
                model.insert(kind == After ? std::next(at) : at, moved);
            } else if (kind == First) {
                model.push_front(moved);
            } else if (kind != Cancel) {
                model.push_back(moved);
                if (kind == Elsewhere)
                    printerOf[moved] = other;
            }
        }
        for (const std::string& p : printers)
            ASSERT_EQ(queueOf(p), modelQueue(p)) << "printer " << p << " after batch " << batch;
    }
    EXPECT_GT(moves, 400) << "too few moves to need the order spread out";

    // A job moved to the other printer and cancelled there leaves nothing behind in either
    // queue (the sanitizer build sees a stale entry read).
    const std::string moved = model.front(), from = printerOf[moved];
    const std::string to = printers[from == printers[0]];
    XnJob job;
    job.setUserName(Str("u@h"));
    job.setObjectName(Str(moved.c_str()));
    Str message;
    ASSERT_EQ(job.reorder(Str(to.c_str()), XnObject::SCHEDULE_ON_PRINTER, message), 0)
        << message.ptr();
    ASSERT_EQ(job.destroy(message), 0) << message.ptr();
    model.pop_front();
    for (const std::string& p : printers)
        EXPECT_EQ(queueOf(p), modelQueue(p)) << "printer " << p;
}

} // namespace
