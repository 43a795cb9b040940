// A listing longer than one message may be (LPDProtocol::maxDataLength) arrives whole: the
// simulator sends it as several output messages, cut between objects where a client reads
// objects message by message, and the console program writes them as they arrive.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LPDProtocol.h"
#include "ObjectItems.h"
#include "ProgramRun.h"
#include "SimpleStorage.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"
#include "XnJob.h"
#include "XnPrinter.h"

namespace
{

const char* const JOB_NAME = "1.0.10175.1.3.1.1";

// The lengths of the output messages of the simulator's last reply, from its records.
std::vector<long> outputMessages(const SimulatorProcess& sim)
{
    std::vector<long> lengths;
    std::string connection;
    for (const std::string& line : sim.log()) {
        std::istringstream words(line);
        std::string kind, number;
        words >> kind >> number;
        if (kind == "request") {
            connection = number;
            lengths.clear();
        } else if (kind == "out" && number == connection) {
            lengths.push_back(std::stol(SimulatorProcess::logField(line, "length")));
        }
    }
    return lengths;
}

// xnls -P p1 against the simulator.
ProgramResult listP1(const SimulatorProcess& sim, const TempWorkspace& work)
{
    ProgramRun xnls;
    xnls.path = std::string(XN_BINARY_DIR) + "/xnls";
    xnls.args = {"-P", "p1"};
    xnls.environment = {{"XNHOST", "127.0.0.1"},
                        {"XN_SOCKET", sim.portText()},
                        {"XN_REGISTRY", work.path("registry")},
                        {"XNPRINTER", std::nullopt}};
    return xnls.run();
}

// Printer p1 with jobs whose names are long enough that their listing outgrows one message
// by a half.
class LargeListing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::size_t nameLength = 2 << 20;
        const std::size_t count = LPDProtocol::maxDataLength * 3 / 2 / nameLength;
        std::string objects = "object id-oc-server s1\nobject id-oc-printer p1 s1\n    enabled = true\n";
        for (std::size_t job = 1; job <= count; ++job) {
            // Each name its own: a piece lost, doubled or moved shows.
            std::string name(nameLength, static_cast<char>('a' + job % 26));
            name += std::to_string(job);
            objects += "object id-oc-job " + std::to_string(job) + " p1\n    " + JOB_NAME + " = " +
                       name + "\n    1.0.10175.1.3.1.200 = pending\n";
            names.push_back(std::move(name));
        }
        work.write("objects.txt", objects);
        sim = std::make_unique<SimulatorProcess>(
            std::vector<std::string>{"--objects", work.path("objects.txt")});
        ASSERT_TRUE(sim->start());
    }

    TempWorkspace work;
    std::vector<std::string> names;
    std::unique_ptr<SimulatorProcess> sim;
};

TEST_F(LargeListing, ArrivesWholeThroughXnls)
{
    const ProgramResult listed = listP1(*sim, work);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    const std::vector<long> messages = outputMessages(*sim);
    ASSERT_GE(messages.size(), 2u) << "one message holds the whole listing";
    long total = 0;
    for (long length : messages) {
        EXPECT_LE(length, LPDProtocol::maxDataLength);
        total += length;
    }
    EXPECT_EQ(static_cast<std::size_t>(total), listed.out.size());
    // Each message but the last ends with the last line feed that its bound lets in: no row is
    // cut, and no message is shorter than it could be.
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < messages.size() && total == static_cast<long>(listed.out.size());
         ++i) {
        const std::size_t end = start + static_cast<std::size_t>(messages[i]);
        EXPECT_EQ(listed.out[end - 1], '\n') << "message " << i;
        EXPECT_GE(listed.out.find('\n', end),
                  start + static_cast<std::size_t>(LPDProtocol::maxDataLength))
            << "message " << i << " ends before a line feed within its bound";
        start = end;
    }
    // The heading, then one whole row per job, in order.
    std::istringstream rows(listed.out);
    std::string row;
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row.rfind("Job", 0), 0u);
    for (std::size_t job = 1; job <= names.size(); ++job) {
        ASSERT_TRUE(std::getline(rows, row)) << "row of job " << job;
        EXPECT_EQ(row.rfind(std::to_string(job) + " ", 0), 0u) << "row of job " << job;
        EXPECT_NE(row.find(" " + names[job - 1] + " "), std::string::npos) << "job " << job;
    }
    EXPECT_FALSE(std::getline(rows, row));
    EXPECT_EQ(listed.out.back(), '\n');
}

// A page that outgrows a message comes as several, each of whole jobs: the paged query reads
// one per call and loses no attribute at a cut.
TEST_F(LargeListing, APageLongerThanAMessageComesInWholeJobs)
{
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), sim->port());
    XnPrinter printer;
    printer.setUserName(Str("u@h"));
    printer.setObjectName(Str("p1"));
    SimpleStorage<XnJob*> page(10, 10);
    std::vector<std::string> read;
    int total = 0, pageSize = 1000, calls = 0;
    void* context = nullptr;
    Str message;
    for (int call = 1; call == 1 || context; ++call) {
        ASSERT_EQ(printer.queryJobsAndDocuments(page, call, total, pageSize, context, message), 0)
            << message.ptr();
        for (int i = 1; i <= page.getNumElems(); ++i) {
            XnJob* job = nullptr;
            page.getNthElem(i, job);
            read.push_back(firstValue(*job, JOB_NAME));
            delete job;
        }
        page.clean();
        ++calls;
    }
    EXPECT_EQ(total, static_cast<int>(names.size()));
    EXPECT_EQ(read, names);
    EXPECT_GE(calls, 3) << "the page came in one message";
}

// A row whose line feed is the last byte a message may hold ends that message: the heading and
// four rows fill the first message to its bound exactly, and the fifth row is the second.
TEST(LargeListingCut, ARowEndingOnTheBoundEndsTheMessage)
{
    TempWorkspace work;
    // Five jobs on p1 with names of length `name`, each with one document; the fourth
    // document's file name is longer by `extra`.
    const auto objects = [](std::size_t name, std::size_t extra, int jobs) {
        std::string text = "object id-oc-server s1\nobject id-oc-printer p1 s1\n    enabled = true\n";
        for (int job = 1; job <= jobs; ++job)
            text += "object id-oc-job " + std::to_string(job) + " p1\n    " + JOB_NAME + " = " +
                    std::string(name, 'n') + "\n    1.0.10175.1.3.1.200 = pending\n" +
                    "    document 1\n        file = f" + std::string(job == 4 ? extra : 0, 'x') +
                    "\n";
        return text;
    };
    // The heading's and a row's length with names of four bytes, as wide as the heading "Name".
    work.write("probe.txt", objects(4, 0, 1));
    SimulatorProcess probe{{"--objects", work.path("probe.txt")}};
    ASSERT_TRUE(probe.start());
    const std::string small = listP1(probe, work).out;
    const std::size_t heading = small.find('\n') + 1, row = small.size() - heading;
    ASSERT_GT(heading, 1u) << small;
    // Names longer by grow make the heading and every row longer by grow.
    const std::size_t fill = static_cast<std::size_t>(LPDProtocol::maxDataLength) - heading - 4 * row;
    const std::size_t grow = fill / 5, extra = fill % 5;
    work.write("objects.txt", objects(4 + grow, extra, 5));
    SimulatorProcess sim{{"--objects", work.path("objects.txt")}};
    ASSERT_TRUE(sim.start());
    const ProgramResult listed = listP1(sim, work);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    ASSERT_EQ(listed.out.size(), static_cast<std::size_t>(LPDProtocol::maxDataLength) + row + grow);
    EXPECT_EQ(outputMessages(sim),
              (std::vector<long>{LPDProtocol::maxDataLength, static_cast<long>(row + grow)}));
}

} // namespace
