// The simulator's event daemon tells clients registered for a server of the changes that the
// object model's requests make to that server's objects, in event frames that EventConsumer
// reads into events.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EventConsumer.h"
#include "EventFrames.h"
#include "JobSimulator.h"
#include "ObjectItems.h"
#include "ProgramRun.h"
#include "TempWorkspace.h"
#include "ThinBinding.h"
#include "XnDocument.h"
#include "XnEvent.h"
#include "XnJob.h"
#include "XnPrinter.h"

namespace
{

const char* const STATE_CHANGED = "1.0.10175.1.5.3";
const char* const JOB_ID = "1.0.10175.1.3.1.0";
const char* const JOB_STATE = "1.0.10175.1.3.1.200";
const char* const HOLD = "1.0.10175.1.3.1.32";
const char* const TRUE_VALUE = "1.3.57.0.4.3.6.999.6";
const char* const FALSE_VALUE = "1.3.57.0.4.3.6.999.7";

// An event as plain texts: identifier, message, inserts, and each attribute as its name, "="
// and its values joined by ",".
struct Seen {
    std::string oid, message;
    std::vector<std::string> inserts, attributes;
};

bool operator==(const Seen& a, const Seen& b)
{
    return a.oid == b.oid && a.message == b.message && a.inserts == b.inserts &&
           a.attributes == b.attributes;
}

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    out << s.oid << " \"" << s.message << "\" inserts";
    for (const std::string& i : s.inserts)
        out << " [" << i << "]";
    out << " attributes";
    for (const std::string& a : s.attributes)
        out << " [" << a << "]";
    return out;
}

class ObjectEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The daemon takes the port above the simulator's free one; try again when another
        // process holds it.
        for (int attempt = 0; attempt < 5; ++attempt) {
            jobs = std::make_unique<JobSimulator>();
            if (jobs->start() && EventFrames::send(jobs->sim, "") == 0) {
                sim = &jobs->sim;
                return;
            }
        }
        FAIL() << "no simulator with an event daemon";
    }

    // A consumer of the simulator's events, registered for these names.
    std::unique_ptr<EventConsumer> consumer(std::initializer_list<const char*> names)
    {
        ThinBinding binding{Str(sim->binding().c_str())};
        int rc = -1, descriptor = -1;
        Str message;
        auto c = std::make_unique<EventConsumer>(rc, descriptor, message, &binding);
        EXPECT_EQ(rc, 0) << message.ptr();
        // A safety net: a consumer waiting for an event that never comes fails, not hangs.
        timeval limit{20, 0};
        setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        for (const char* name : names)
            EXPECT_EQ(c->registerServer(Str(name), 1), 0) << name;
        return c;
    }

    static Seen next(EventConsumer& c)
    {
        XnEvent event;
        Seen seen;
        if (c.receiveEvent(event) != 0 || !event.isValid()) {
            seen.oid = "<no event>";
            return seen;
        }
        seen.oid = event.getEventOid().ptr();
        seen.message = event.getMessageText().ptr();
        Str text;
        for (int n = 1; n <= event.getNumInserts(); ++n) {
            event.getEventInsert(n, text);
            seen.inserts.emplace_back(text.ptr());
        }
        for (int n = 1; n <= event.getNumAttributes(); ++n) {
            AttributeString a;
            event.getAttribute(n, a);
            std::string line = std::string(a.getName().ptr()) + "=";
            for (int v = 1; v <= a.getNumValues(); ++v) {
                a.getNthValue(v, text);
                line += (v > 1 ? "," : "") + std::string(text.ptr());
            }
            seen.attributes.push_back(line);
        }
        return seen;
    }

    // A command-line program run against the simulator; its exit code must be 0.
    void run(const std::string& program, std::vector<std::string> args)
    {
        ProgramRun r;
        r.path = std::string(XN_BINARY_DIR) + "/" + program;
        r.args = std::move(args);
        r.environment = {{"XNHOST", "127.0.0.1"},
                         {"XN_SOCKET", sim->portText()},
                         {"XN_REGISTRY", work.path("registry")},
                         {"XNPRINTER", std::nullopt},
                         {"XNPATH", std::nullopt}};
        r.directory = work.dir();
        ProgramResult result = r.run();
        EXPECT_EQ(result.exitCode, 0) << program << ": " << result.err;
    }

    // Sends every event connection a frame that marks the end of what a test waits for: a
    // consumer whose next event is the mark was told of nothing before it.
    void mark() { ASSERT_GE(EventFrames::send(*sim, EventFrames::frame({"mark", "mark"})), 1); }
    static Seen markSeen() { return {"mark", "mark", {}, {}}; }

    std::unique_ptr<JobSimulator> jobs;
    std::unique_ptr<SimulatorProcess> unrecorded;
    SimulatorProcess* sim = nullptr;
    TempWorkspace work;
};

void name(XnObject& object, const char* name, const char* server = nullptr)
{
    object.setUserName(Str("u@h"));
    object.setObjectName(Str(name));
    if (server)
        object.setBindingName(Str(server));
}

// A job's life as the object model leads it: printed, held, released, cancelled.
TEST_F(ObjectEvents, AJobsLifeReachesTheClientOfItsServer)
{
    auto client = consumer({"s1"});
    XnDocument document;
    document.setObjectName(Str(jobs->clientFile("a.txt", "text").c_str()));
    XnJob printed;
    ASSERT_EQ(printed.createAttribute(Str("1.0.10175.1.3.1.43 = p1")), 0);
    ASSERT_EQ(printed.appendDocument(document), 0);
    Str message;
    ASSERT_EQ(printed.print(message, 0), 0) << message.ptr();
    const std::string id = firstValue(printed, JOB_ID);
    const std::string job = "p1:" + id;

    Seen created = next(*client);
    EXPECT_EQ(created.oid, "1.0.10175.1.5.1");
    EXPECT_EQ(created.message, "Job " + job + " created.");
    EXPECT_EQ(created.inserts, (std::vector<std::string>{job, "created"}));
    EXPECT_NE(std::find(created.attributes.begin(), created.attributes.end(),
                        std::string(JOB_STATE) + "=pending"),
              created.attributes.end())
        << created;

    XnJob named;
    name(named, id.c_str());
    const std::string state = std::string(JOB_STATE) + "=";
    const std::string hold = std::string(HOLD) + "=";
    named.createAttribute(Str((hold + " " + TRUE_VALUE).c_str()));
    ASSERT_EQ(named.set(message), 0) << message.ptr();
    EXPECT_EQ(next(*client), (Seen{STATE_CHANGED,
                                   "Job " + job + " held.",
                                   {job, "held"},
                                   {state + "held", hold + TRUE_VALUE}}));

    named.clearAttributes();
    named.createAttribute(Str((hold + " " + FALSE_VALUE).c_str()));
    ASSERT_EQ(named.set(message), 0) << message.ptr();
    EXPECT_EQ(next(*client), (Seen{STATE_CHANGED,
                                   "Job " + job + " released.",
                                   {job, "released"},
                                   {state + "pending", hold + FALSE_VALUE}}));

    named.clearAttributes();
    ASSERT_EQ(named.destroy(message), 0) << message.ptr();
    EXPECT_EQ(next(*client), (Seen{STATE_CHANGED,
                                   "Job " + job + " cancelled.",
                                   {job, "cancelled"},
                                   {state + "cancelled"}}));
    EXPECT_NE(sim->waitForLog("event " + job + " cancelled to 1"), "");
}

// The command-line program's requests change the same objects and tell of it alike.
TEST_F(ObjectEvents, TheCommandLineProgramsChangesAreEvents)
{
    auto client = consumer({"s1"});
    work.write("a.txt", "first document\n");
    run("xnpr", {"-P", "p2", "a.txt"});
    Seen created = next(*client);
    EXPECT_EQ(created.message, "Job p2:3 created.") << created;
    run("xnpause", {"1"});
    EXPECT_EQ(next(*client).message, "Job p1:1 held.");
    run("xnresume", {"1"});
    EXPECT_EQ(next(*client).message, "Job p1:1 released.");
    run("xndisable", {"p2"});
    EXPECT_EQ(next(*client),
              (Seen{STATE_CHANGED, "Printer p2 disabled.", {"p2", "disabled"}, {"enabled=false"}}));
}

TEST_F(ObjectEvents, EachChangeOfAnObjectIsAnEvent)
{
    auto client = consumer({"s1"});
    XnPrinter p9;
    name(p9, "p9", "s1");
    XnJob job1;
    name(job1, "1");
    const std::string longNote(40000, 'n');
    p9.setUniqueAttribute(attr("colours", {"red"}));
    struct Row {
        const char* name;
        std::function<int(Str&)> operation;
        Seen expected;
    };
    const Row rows[] = {
        {"create",
         [&](Str& m) { return p9.create(m); },
         {"1.0.10175.1.5.1", "Printer p9 created.", {"p9", "created"}, {"colours=red"}}},
        {"disable",
         [&](Str& m) { return p9.disable(m); },
         {STATE_CHANGED, "Printer p9 disabled.", {"p9", "disabled"}, {"enabled=false"}}},
        {"enable",
         [&](Str& m) { return p9.enable(m); },
         {STATE_CHANGED, "Printer p9 enabled.", {"p9", "enabled"}, {"enabled=true"}}},
        {"pause",
         [&](Str& m) { return p9.pause(0, m, 0); },
         {STATE_CHANGED, "Printer p9 paused.", {"p9", "paused"}, {"state=paused"}}},
        {"set",
         [&](Str& m) {
             p9.clearAttributes();
             p9.appendAttributesString(Str("colours += \"light blue\" note = hi"));
             return p9.set(m);
         },
         {"1.0.10175.1.5.4",
          "Printer p9 modified.",
          {"p9", "modified"},
          {"colours=red,light blue", "note=hi"}}},
        // An attribute past 32767 bytes: a long frame with a continued entry.
        {"set a long value",
         [&](Str& m) {
             p9.clearAttributes();
             p9.setUniqueAttribute(attr("note", {longNote.c_str()}));
             return p9.set(m);
         },
         {"1.0.10175.1.5.4", "Printer p9 modified.", {"p9", "modified"}, {"note=" + longNote}}},
        {"destroy",
         [&](Str& m) { return p9.destroy(m); },
         {"1.0.10175.1.5.2", "Printer p9 deleted.", {"p9", "deleted"}, {}}},
        {"pause a job",
         [&](Str& m) { return job1.pause(0, m, 0); },
         {STATE_CHANGED, "Job p1:1 held.", {"p1:1", "held"}, {"state=paused"}}},
        {"resume a job",
         [&](Str& m) { return job1.resume(m); },
         {STATE_CHANGED, "Job p1:1 released.", {"p1:1", "released"}, {"state=ready"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Str message;
        ASSERT_EQ(row.operation(message), 0) << message.ptr();
        EXPECT_EQ(next(*client), row.expected);
    }
    // A request that changes nothing tells nothing.
    Str message;
    EXPECT_EQ(p9.destroy(message), 1);
    mark();
    EXPECT_EQ(next(*client), markSeen());
}

// Events go by the names registered on each connection, also those added and dropped over
// connections of their own once the daemon assigned a port.
TEST_F(ObjectEvents, EventsGoToTheNamesRegistered)
{
    auto first = consumer({"s1"});
    auto other = consumer({"s9", "p1"});
    auto later = consumer({"s9", "s1"});
    XnJob job;
    name(job, "2");
    Str message;
    ASSERT_EQ(job.pause(0, message, 0), 0) << message.ptr();
    mark();
    EXPECT_EQ(next(*first).message, "Job p1:2 held.");
    EXPECT_EQ(next(*later).message, "Job p1:2 held.");
    EXPECT_EQ(next(*other), markSeen()) << "registered for no server of the job";
    EXPECT_EQ(next(*first), markSeen());
    EXPECT_EQ(next(*later), markSeen());

    ASSERT_EQ(later->unregisterServer(Str("s1")), 0);
    ASSERT_EQ(job.resume(message), 0) << message.ptr();
    mark();
    EXPECT_EQ(next(*first).message, "Job p1:2 released.");
    EXPECT_EQ(next(*later), markSeen()) << "unregistered";
    EXPECT_NE(sim->waitForLog("event p1:2 released to 1"), "");
}

// Jobs that leave, move to another printer or gain a document are events too; the objects one
// request changes are told of in the order the server holds them (removed ones in the order it
// held them), and a removed job still belongs to the server of the printer it was on.
TEST_F(ObjectEvents, RemovalsMovesAndDocumentsAreEventsInTheServersOrder)
{
    auto client = consumer({"s1"});
    work.write("a.txt", "first document\n");
    const std::string b = jobs->clientFile("b.txt", "added");
    const std::string deleted = "1.0.10175.1.5.2 ";
    const std::string created = "1.0.10175.1.5.1 ";
    Str message;
    auto ok = [&](int rc) { EXPECT_EQ(rc, 0) << message.ptr(); };
    XnJob open;
    open.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
    XnDocument first;
    first.setObjectName(Str(jobs->clientFile("c.txt", "created").c_str()));
    open.appendDocument(first);
    XnJob third;
    name(third, "3");
    XnDocument added;
    added.setObjectName(Str(b.c_str()));
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> events; // identifier, a blank and the message
    };
    const Step steps[] = {
        {"print",
         [&] {
             run("xnpr", {"-P", "p2", "a.txt"});
         },
         {created + "Job p2:3 created."}},
        {"resubmit",
         [&] {
             run("xnresubmit", {"-P", "p1", "3"});
         },
         {created + "Job p1:3 created.", deleted + "Job p2:3 cancelled."}},
        {"remove two",
         [&] {
             run("xnrm", {"3", "1"});
         },
         {deleted + "Job p1:1 cancelled.", deleted + "Job p1:3 cancelled."}},
        {"create open", [&] { ok(open.create(message)); }, {created + "Job p1:3 created."}},
        {"add a document",
         [&] { ok(third.addDocument(added, message)); },
         {"1.0.10175.1.5.4 Job p1:3 modified."}},
        {"close",
         [&] { ok(third.close(message)); },
         {std::string(STATE_CHANGED) + " Job p1:3 closed."}},
        {"delete the printer",
         [&] { run("xndelete", {"p1"}); },
         {deleted + "Printer p1 deleted.", deleted + "Job p1:2 cancelled.",
          deleted + "Job p1:3 cancelled."}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        for (const std::string& expected : step.events) {
            const Seen seen = next(*client);
            EXPECT_EQ(seen.oid + " " + seen.message, expected) << seen;
        }
    }
    mark();
    EXPECT_EQ(next(*client), markSeen());
}

// A simulator that records nothing still tells those registered.
TEST_F(ObjectEvents, WithoutRecordsTheRegisteredAreStillTold)
{
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        // The later --records wins: nothing is recorded.
        unrecorded = std::make_unique<SimulatorProcess>(std::vector<std::string>{
            "--objects", XN_SOURCE_DIR "/standins/server/data/objects.txt", "--records", ""});
        started = unrecorded->start() && EventFrames::send(*unrecorded, "") == 0;
    }
    ASSERT_TRUE(started);
    sim = unrecorded.get();
    auto client = consumer({"s1"});
    run("xndisable", {"p2"});
    EXPECT_EQ(next(*client).message, "Printer p2 disabled.");
    EXPECT_EQ(sim->log(), std::vector<std::string>{});
}

} // namespace
