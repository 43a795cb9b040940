// The job list's hold and release as a user gives them, and the user's settings file that
// decides whose jobs are listed.
#include "JobListFixture.h"

#include "CLujobsView.h"

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The text a request carries when it sets the job attribute ending in 32. The value follows the
// quote, and HELD and RELEASED are the two values checked after it.
const char* const STATE = "zx1.0.10175.1.3.1.32 =  \"";
const char* const HELD = "1.3.57.0.4.3.6.999.6";
const char* const RELEASED = "1.3.57.0.4.3.6.999.7";

class JobListSettingsTest : public JobListFixture
{
};

TEST_F(JobListSettingsTest, HoldAndReleaseSetTheJobStateTheyName)
{
    struct Case {
        UINT command;
        const char* state;
        const char* other;
    };
    // Hold, release, then hold again, so a hold that follows a release must still send the held
    // value.
    const Case cases[] = {{ID_JOB_HOLD, HELD, RELEASED}, {ID_JOB_RELEASE, RELEASED, HELD},
                          {ID_JOB_HOLD, HELD, RELEASED}};
    open("p1");
    int sets = 0;
    for (const Case& c : cases) {
        selectRows({rowOf("12")});
        app->GetMainFrame()->SendCommand(c.command);
        ++sets;
        // Each command adds exactly one request that sets either value, so the sum of both counts
        // equals the number of commands sent so far.
        EXPECT_EQ(requestsWith(STATE + std::string(RELEASED)) +
                      requestsWith(STATE + std::string(HELD)),
                  sets);
        std::string last;
        // The last request in requests() that carries STATE must hold this case's value and not
        // the other one.
        for (const auto& [code, request] : sim->requests()) {
            if (request.find(STATE) != std::string::npos)
                last = request;
        }
        EXPECT_NE(last.find(STATE + std::string(c.state) + "\""), std::string::npos) << last;
        EXPECT_EQ(last.find(STATE + std::string(c.other)), std::string::npos) << last;
        // The job's object line, "zO" followed by the selected row's id 12, shows which job the
        // set went to.
        EXPECT_NE(last.find("\nzO12\n"), std::string::npos) << "the selected job: " << last;
    }
    EXPECT_THAT(boxes(), IsEmpty());
}

TEST_F(JobListSettingsTest, SettingsWithoutTheKeyListOnlyTheUsersJobs)
{
    // The file is there (the job settings wrote it) but says nothing of the job list.
    for (const char* ini : {"[Submission Window]\nSuppress=1\n", "[LUM Queue]\n", ""}) {
        // The file is written before open, so start-up reads it, and no variant has
        // ShowAllUsersJobs under [LUM Queue].
        writeIni(ini);
        open("p1");
        // Job 22 is listed although its owner is on another host, because the query matches owners
        // only by the pattern "<user>@".
        EXPECT_THAT(column(2), ElementsAre("11", "12", "13", "22")) << ini;
        EXPECT_FALSE(app->GetMainFrame()->IsMenuItemChecked(ID_SHOW_ALL_USERS)) << ini;
        // The job query is the request with code 12, and its owner filter is checked here.
        const std::string query = sim->lastRequest(12);
        EXPECT_NE(query.find("1.0.10175.1.3.1.2=*'" + WindowsUserName() + "@'"),
                  std::string::npos)
            << ini << query;
    }
    // And "1" lists everyone's.
    writeIni("[LUM Queue]\nShowAllUsersJobs=1\n");
    open("p1");
    EXPECT_THAT(column(2), ElementsAre("11", "12", "13", "21", "22"));
    EXPECT_TRUE(app->GetMainFrame()->IsMenuItemChecked(ID_SHOW_ALL_USERS));
}

} // namespace
