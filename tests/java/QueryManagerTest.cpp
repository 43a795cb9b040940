// The paged query engine against the simulator: pages of a find handed out one object at a
// time with a cursor across pages, jobs with their documents, a total that grows between pages,
// and a failed first page that ends the query instead of starting it over.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AttributeString.h"
#include "ObjectItems.h"
#include "QueryManager.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnObject.h"
#include "XnPrinter.h"

namespace
{

const AttributeString printerAttributes(Str("1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.2.77 "
                                            "1.0.10175.1.3.2.0"));
const AttributeString jobAttributes(Str("1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.1.0 "
                                        "1.0.10175.1.3.1.1 1.0.10175.1.3.15.0"));

class QueryManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The page size is read once per process, by the first manager.
        files.setEnv("CHUNKSIZE", "2");
        sim = std::make_unique<SimulatorProcess>(
            std::vector<std::string>{"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
        ASSERT_TRUE(sim->start());
        XnObject::setRemoteHostAddress(Str("127.0.0.1"), Str(sim->portText().c_str()));
        filter.setName(Str("1.3.57.0.4.3.3.999.5"));
    }

    std::vector<std::string> findRequests() const
    {
        std::vector<std::string> out;
        for (const std::string& line : sim->log())
            if (line.rfind("request ", 0) == 0 && line.find(" command=7 ") != std::string::npos)
                out.push_back(sim->readRecord(line.substr(line.rfind("file=") + 5)));
        return out;
    }

    TempWorkspace files;
    std::unique_ptr<SimulatorProcess> sim;
    AttributeString filter;
    SimpleList<AttributeString> none;
};

} // namespace

TEST_F(QueryManagerTest, PagesOfAFindComeInOrderWithOneCursorAcrossThePages)
{
    QueryManager qm;
    EXPECT_EQ(QueryManager::pageSizeSetting(), 2u);
    files.setEnv("CHUNKSIZE", "7");
    QueryManager later;
    EXPECT_EQ(QueryManager::pageSizeSetting(), 2u);

    std::vector<std::string> names;
    int passes = 0;
    do {
        Str message;
        ASSERT_EQ(qm.findObjects(Str(XnPrinter::CLASS_OID), Str("s1"), none, printerAttributes,
                                 filter, message, 1),
                  0)
            << message.ptr();
        EXPECT_EQ(qm.firstQuery(), passes == 0 ? 1 : 0);
        EXPECT_EQ(qm.totalObjects(), 5);
        EXPECT_EQ(qm.moreObjectsReceived(), passes == 0 ? 1 : 0) << passes;
        EXPECT_EQ(qm.previousTotal(), passes == 0 ? 0 : 5) << passes;
        EXPECT_FALSE(qm.jobsQueried());
        ++passes;
        while (qm.haveObjects()) {
            names.push_back(qm.getObjectName().ptr());
            EXPECT_STREQ(qm.getAssociatedServer().ptr(), "s1");
            EXPECT_EQ(qm.currentObjectIndex(), static_cast<int>(names.size()));
            qm.deleteObject();
        }
    } while (qm.notFinishedYet() && passes < 10);
    EXPECT_EQ(names, (std::vector<std::string>{"pa", "pb", "pc", "pd", "pe"}));
    // Three pages, then the end message that the fourth call reads.
    EXPECT_EQ(passes, 4);
    const std::vector<std::string> requests = findRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("zVCHUNKSIZE=2\n"), std::string::npos) << requests[0];
}

TEST_F(QueryManagerTest, JobsComeWithTheirDocumentsByEitherRoad)
{
    QueryManager byPrinter;
    ASSERT_EQ(byPrinter.setPrinterName(Str("pa")), 0);
    ASSERT_EQ(byPrinter.setUniqueAttribute(jobAttributes), 0);
    Str message;
    ASSERT_EQ(byPrinter.queryJobsAndDocuments(message), 0) << message.ptr();
    EXPECT_TRUE(byPrinter.jobsQueried());
    ASSERT_TRUE(byPrinter.haveObjects());
    EXPECT_STREQ(byPrinter.getObjectName().ptr(), "report");
    std::vector<std::string> documents;
    while (byPrinter.haveDocuments()) {
        AttributeString number;
        byPrinter.getDocument()->getAttribute(Str("1.0.10175.1.3.15.0"), number);
        Str value;
        number.getNthValue(1, value);
        documents.push_back(value.ptr());
        byPrinter.deleteDocument();
    }
    EXPECT_EQ(documents, (std::vector<std::string>{"1", "2"}));
    byPrinter.deleteObject();
    ASSERT_TRUE(byPrinter.haveObjects());
    EXPECT_STREQ(byPrinter.getObjectName().ptr(), "memo");
    EXPECT_TRUE(byPrinter.haveDocuments());
    byPrinter.deleteDocument();
    EXPECT_FALSE(byPrinter.haveDocuments());

    // A find of the job class hands out jobs too; the manager deletes what is left of them.
    QueryManager byFind;
    ASSERT_EQ(byFind.findObjects(Str(XnJob::CLASS_OID), Str("pa"), none, jobAttributes, filter,
                                 message, 1),
              0)
        << message.ptr();
    EXPECT_TRUE(byFind.jobsQueried());
    ASSERT_TRUE(byFind.haveObjects());
    EXPECT_NE(dynamic_cast<XnJob*>(byFind.getObject()), nullptr);
    EXPECT_TRUE(byFind.haveDocuments());
}

TEST_F(QueryManagerTest, AFailedFirstPageEndsTheQuery)
{
    struct Case {
        const char* what;
        int (*query)(QueryManager&, Str&);
    } cases[] = {
        {"find of an unknown class",
         [](QueryManager& qm, Str& m) {
             SimpleList<AttributeString> none;
             AttributeString filter;
             return qm.findObjects(Str("1.9.9"), Str("s1"), none, printerAttributes, filter, m, 1);
         }},
        {"jobs of an unknown printer",
         [](QueryManager& qm, Str& m) {
             qm.setPrinterName(Str("nosuch"));
             return qm.queryJobsAndDocuments(m);
         }},
    };
    for (const Case& c : cases) {
        const std::size_t before = sim->log().size();
        QueryManager qm;
        Str message;
        EXPECT_NE(c.query(qm, message), 0) << c.what;
        EXPECT_FALSE(message.isEmpty()) << c.what;
        EXPECT_FALSE(qm.notFinishedYet()) << c.what;
        // Asking again does not start the query over.
        c.query(qm, message);
        int sent = 0;
        const std::vector<std::string> log = sim->log();
        for (std::size_t i = before; i < log.size(); ++i)
            sent += log[i].rfind("request ", 0) == 0;
        EXPECT_EQ(sent, 1) << c.what;
    }
}

TEST_F(QueryManagerTest, ATotalThatGrowsBetweenPagesIsReported)
{
    sim->setScript("rule contains grow\n"
                   "out TOTAL_OBJECTS=2\\n\n"
                   "out g1\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = g1\\n"
                   "g2\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = g2\\n\n"
                   "out TOTAL_OBJECTS=1\\n\n"
                   "out g3\\n1.0.10175.1.3.2.77 = s1\\n1.0.10175.1.3.2.0 = g3\\n\n");
    AttributeString grow(filter);
    grow.appendNonUniqueValue(Str("grow"));
    QueryManager qm;
    std::vector<int> totals, previous;
    std::vector<bool> more;
    int passes = 0;
    do {
        Str message;
        ASSERT_EQ(qm.findObjects(Str(XnPrinter::CLASS_OID), Str("s1"), none, printerAttributes,
                                 grow, message, 1),
                  0)
            << message.ptr();
        totals.push_back(qm.totalObjects());
        previous.push_back(qm.previousTotal());
        more.push_back(qm.moreObjectsReceived());
        while (qm.haveObjects())
            qm.deleteObject();
    } while (qm.notFinishedYet() && ++passes < 10);
    EXPECT_EQ(totals, (std::vector<int>{2, 3, 3}));
    EXPECT_EQ(previous, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(more, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(qm.currentObjectIndex(), 4);
}

// Each job's documents reach getDocument in order, each with its own attributes and values,
// for jobs of no, one and three documents spread over pages of two; the document handed out
// is always the manager's one.
TEST_F(QueryManagerTest, EveryDocumentOfEveryJobIsHandedOutInOrder)
{
    SimulatorProcess jobsSim({"--objects", XN_SOURCE_DIR "/tests/java/data/jobs.txt"});
    ASSERT_TRUE(jobsSim.start());
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), Str(jobsSim.portText().c_str()));
    const AttributeString wanted(Str("1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.1.0 "
                                     "1.0.10175.1.3.1.1 1.0.10175.1.3.15.0 1.0.10175.1.3.1.107"));
    QueryManager qm;
    ASSERT_EQ(qm.setPrinterName(Str("px")), 0);
    ASSERT_EQ(qm.setUniqueAttribute(wanted), 0);
    std::vector<std::string> seen;
    const XnDocument* handedOut = nullptr;
    int passes = 0;
    do {
        Str message;
        ASSERT_EQ(qm.queryJobsAndDocuments(message), 0) << message.ptr();
        while (qm.haveObjects()) {
            std::string line = qm.getObjectName().ptr();
            const int documents = static_cast<XnJob*>(qm.getObject())->getNumDocuments();
            while (qm.haveDocuments()) {
                const XnDocument* document = qm.getDocument();
                if (handedOut == nullptr)
                    handedOut = document;
                EXPECT_EQ(document, handedOut);
                line += " [" + attributesOf(*document) + "]";
                qm.deleteDocument();
            }
            // Handing the documents out removes none of them from the job.
            EXPECT_EQ(static_cast<XnJob*>(qm.getObject())->getNumDocuments(), documents);
            seen.push_back(line);
            qm.deleteObject();
        }
    } while (qm.notFinishedYet() && ++passes < 10);
    // A document answers every requested attribute, the job's two without values.
    const std::string part = "1.0.10175.1.3.1.0=;1.0.10175.1.3.1.1=;1.0.10175.1.3.15.0=";
    EXPECT_EQ(seen,
              (std::vector<std::string>{"bare", "single [" + part + "1;1.0.10175.1.3.1.107=5|6;]",
                                        "triple [" + part + "1;1.0.10175.1.3.1.107=;] [" + part +
                                            "2;1.0.10175.1.3.1.107=7;] [" + part +
                                            "3;1.0.10175.1.3.1.107=8|9|10;]"}));
}

namespace
{

// Every job a manager hands out, page after page, with its server, name, every attribute and
// value in order and its documents: from the library's jobs, or from the records of the pages.
std::vector<std::string> drainJobs(QueryManager& qm, const char* printer, bool records)
{
    const AttributeString wanted(Str("1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.1.0 "
                                     "1.0.10175.1.3.1.1 1.0.10175.1.3.1.1 1.0.10175.1.3.1.2 "
                                     "1.0.10175.1.3.1.31 1.0.10175.1.3.15.0 "
                                     "1.0.10175.1.3.1.107 1.0.10175.1.3.1.0"));
    if (records)
        qm.readJobsAsRecords();
    EXPECT_EQ(qm.setPrinterName(Str(printer)), 0);
    EXPECT_EQ(qm.setUniqueAttribute(wanted), 0);
    auto ofObject = [](const XnObject& object) {
        std::string text;
        for (int i = 1; i <= object.getNumAttributes(); ++i) {
            const AttributeString* a = object.attributeAt(i);
            text += a->getName().ptr() + std::string("=");
            for (int v = 1; v <= a->getNumValues(); ++v)
                text += (v > 1 ? "|" : "") + std::string(a->valueAt(v)->ptr());
            text += ";";
        }
        return text;
    };
    auto ofRecord = [&qm](const JobPage::Object& record) {
        const JobPage& page = qm.records();
        std::string text;
        for (int i = 1; i <= page.attributeCount(record); ++i) {
            text += page.name(record, i) + std::string("=");
            for (int v = 1; v <= page.valueCount(record, i); ++v)
                text += (v > 1 ? "|" : "") + std::string(page.value(record, i, v));
            text += ";";
        }
        return text;
    };
    std::vector<std::string> seen;
    int passes = 0;
    do {
        Str message;
        EXPECT_EQ(qm.queryJobsAndDocuments(message), 0) << message.ptr();
        seen.push_back("page total=" + std::to_string(qm.totalObjects()));
        while (qm.haveObjects()) {
            std::string line = std::to_string(qm.currentObjectIndex()) + " " +
                               qm.getAssociatedServer().ptr() + "/" + qm.getObjectName().ptr() +
                               " [";
            EXPECT_EQ(qm.getObject() == nullptr, records);
            line += records ? ofRecord(*qm.objectRecord()) : ofObject(*qm.getObject());
            line += "]";
            while (qm.haveDocuments()) {
                EXPECT_EQ(qm.getDocument() == nullptr, records);
                line += " doc[" +
                        (records ? ofRecord(*qm.documentRecord()) : ofObject(*qm.getDocument())) +
                        "]";
                qm.deleteDocument();
            }
            seen.push_back(line);
            qm.deleteObject();
        }
    } while (qm.notFinishedYet() && ++passes < 100);
    return seen;
}

} // namespace

// The job query read into records answers exactly what the library's jobs and documents hold,
// field by field, on the same replies: jobs of no, one and three documents across pages, with
// empty, multi-valued, repeated, quoted and unrequested attributes, a name asked for twice, and
// pages that break the rules.
TEST_F(QueryManagerTest, RecordsOfThePagesHoldWhatTheLibrarysJobsHold)
{
    SimulatorProcess jobsSim({"--objects", XN_SOURCE_DIR "/tests/java/data/jobs.txt"});
    std::ifstream script(XN_SOURCE_DIR "/tests/java/data/jobpages.script");
    std::stringstream text;
    text << script.rdbuf();
    jobsSim.setScript(text.str());
    ASSERT_TRUE(jobsSim.start());
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), Str(jobsSim.portText().c_str()));
    for (const char* printer : {"px", "pgmain", "pgodd", "pgmore"}) {
        QueryManager library, records;
        const std::vector<std::string> expected = drainJobs(library, printer, false);
        EXPECT_GE(expected.size(), 3u) << printer;
        EXPECT_EQ(drainJobs(records, printer, true), expected) << printer;
    }
}

// The bytes of page text that the record road has read, page after page: every page counts
// in full, the one that lists nothing (its last line unended) too, so that what the finder
// holds against the bound on one reply's text is all the text that came.
TEST_F(QueryManagerTest, RecordsCountTheBytesOfEveryPage)
{
    const std::string pages[] = {"pt:1\n1.0.10175.1.3.1.0 = 1\npt:1.1\n1.0.10175.1.3.15.0 = 1\n"
                                 "pt:2\n1.0.10175.1.3.1.0 = 2\n",
                                 "pt:3\n1.0.10175.1.3.1.1 = \"three\"\n",
                                 "pt:4\n1.0.10175.1.3.1.0 = 4"};
    const int listed[] = {2, 1, 0};
    std::string script = "rule contains zppt\n";
    for (const std::string& page : pages) {
        std::string escaped;
        for (char c : page)
            escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
        script += "out TOTAL_OBJECTS=1\\n\nout " + escaped + "\n";
    }
    SimulatorProcess pagesSim;
    pagesSim.setScript(script);
    ASSERT_TRUE(pagesSim.start());
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), Str(pagesSim.portText().c_str()));

    QueryManager qm;
    qm.readJobsAsRecords();
    ASSERT_EQ(qm.setPrinterName(Str("pt")), 0);
    ASSERT_EQ(qm.setUniqueAttribute(jobAttributes), 0);
    std::uint64_t read = 0;
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        Str message;
        ASSERT_EQ(qm.queryJobsAndDocuments(message), 0) << i << ": " << message.ptr();
        read += pages[i].size();
        EXPECT_EQ(qm.textRead(), read) << "page " << i + 1;
        int jobs = 0;
        for (; qm.haveObjects(); qm.deleteObject())
            ++jobs;
        EXPECT_EQ(jobs, listed[i]) << "page " << i + 1;
        ASSERT_TRUE(qm.notFinishedYet()) << "page " << i + 1;
    }
    // The pass that meets the end of the reply reads no more text.
    Str message;
    EXPECT_EQ(qm.queryJobsAndDocuments(message), 0) << message.ptr();
    EXPECT_FALSE(qm.notFinishedYet());
    EXPECT_EQ(qm.textRead(), read);
}
