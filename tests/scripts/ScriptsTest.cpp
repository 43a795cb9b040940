// The scripts a developer runs: each answers --help with its usage and refuses an argument it
// does not know before anything is set up or built; a build shows that it moves without a line
// per step when its output is not a terminal.
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TempWorkspace.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const std::string scripts = std::string(XN_SOURCE_DIR) + "/scripts/";

// The files below a folder, relative to it.
std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        found.push_back(std::filesystem::relative(entry.path(), folder).string());
    return found;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

// Each script runs from a copy in a tree of its own, so that one which went on past its
// arguments would set up or build there, and the tree shows it.
TEST(Scripts, AnswerHelpAndRefuseWhatTheyDoNotKnow)
{
    struct Row {
        std::string script;
        std::vector<std::string> args;
        int exitCode;
        const char* why; // the first line on standard error; empty for --help
    };
    std::vector<Row> rows = {
        {"test", {"--no-build"}, 2, "test: --no-build is not understood here"},
        {"test", {"--help", "x"}, 2, "test: --help is not understood here"},
        {"fuzz",
         {"0"},
         2,
         "fuzz: the time is a whole number of seconds from 1 to 999999999, not \"0\""},
        {"fuzz",
         {"08"},
         2,
         "fuzz: the time is a whole number of seconds from 1 to 999999999, not \"08\""},
        {"fuzz",
         {"1000000000"},
         2,
         "fuzz: the time is a whole number of seconds from 1 to 999999999, not \"1000000000\""},
        {"fuzz",
         {"60s"},
         2,
         "fuzz: the time is a whole number of seconds from 1 to 999999999, not \"60s\""},
        {"fuzz",
         {""},
         2,
         "fuzz: the time is a whole number of seconds from 1 to 999999999, not \"\""},
        {"fuzz",
         {"--help", "60"},
         2,
         "fuzz: takes at most one argument, the seconds; \"60\" is one too many"},
        {"coverage", {"--no-build", "x"}, 2, "coverage: --no-build is not understood here"},
        {"coverage", {"--nobuild"}, 2, "coverage: --nobuild is not understood here"},
        {"setup", {"all"}, 2, "setup: all is not understood here"},
    };
    // Every script of the folder answers both ways of asking for help.
    std::set<std::string> asked;
    for (const auto& entry : std::filesystem::directory_iterator(scripts)) {
        if (!entry.is_regular_file())
            continue;
        asked.insert(entry.path().filename().string());
        for (const char* ask : {"--help", "-h"})
            rows.push_back({entry.path().filename().string(), {ask}, 0, ""});
    }
    EXPECT_EQ(asked, (std::set<std::string>{"coverage", "demo", "fuzz", "setup", "test"}));
    for (const auto& row : rows) {
        const std::string given = row.script + " " + row.args.front();
        SCOPED_TRACE(given);
        TempWorkspace tree;
        std::filesystem::create_directories(tree.path("scripts"));
        std::filesystem::copy_file(scripts + row.script, tree.path("scripts/") + row.script);
        ProgramRun run;
        run.path = "/bin/bash";
        run.args = {tree.path("scripts/") + row.script};
        run.args.insert(run.args.end(), row.args.begin(), row.args.end());
        run.directory = tree.dir();
        const ProgramResult result = run.run();
        EXPECT_EQ(result.exitCode, row.exitCode);
        // The usage goes where the caller looks: standard output when asked for, standard
        // error after the reason when an argument is refused.
        const std::string usage = "usage: bash scripts/" + row.script;
        const std::string& shown = row.exitCode == 0 ? result.out : result.err;
        const std::vector<std::string> said = lines(shown);
        ASSERT_GE(said.size(), 2u) << shown;
        EXPECT_EQ(said[1].rfind(usage, 0), 0u) << shown;
        if (row.exitCode == 0) {
            EXPECT_EQ(said[0].rfind(row.script + ": ", 0), 0u) << shown;
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(said[0], row.why);
            EXPECT_EQ(result.out, "");
        }
        EXPECT_EQ(filesBelow(tree.dir()),
                  (std::vector<std::string>{"scripts", "scripts/" + row.script}));
    }
}

// A small project of many steps built with the scripts' build function into a file: the first
// step and one at each tenth are counted as they are built (the last step of a build that ends
// well waits until the count is in the file), the last says all were built, and what a step
// says and a step that fails show in full.
TEST(Scripts, BuildShowsProgressWithoutALinePerStep)
{
    const int steps = 60;
    struct Case {
        const char* name;
        const char* lastCommand;
        bool fails;
    } cases[] = {
        {"a build that ends well", "sh ${CMAKE_SOURCE_DIR}/seen.sh ${CMAKE_SOURCE_DIR}/progress",
         false},
        {"a build with a failing step", "${CMAKE_COMMAND} -E false", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        ws.write("seen.sh", "i=0\n"
                            "until grep -q 'built 1 of' \"$1\"; do\n"
                            "  i=$((i + 1))\n"
                            "  [ \"$i\" -le 400 ] || { echo 'no count while building'; exit 1; }\n"
                            "  sleep 0.05\n"
                            "done\n"
                            "echo 'warning: kept in the log'\n");
        std::string project = "cmake_minimum_required(VERSION 3.16)\nproject(steps NONE)\n";
        for (int i = 1; i < steps; ++i)
            project += "add_custom_command(OUTPUT o" + std::to_string(i) +
                       " COMMAND ${CMAKE_COMMAND} -E touch o" + std::to_string(i) + ")\n";
        project += std::string("add_custom_command(OUTPUT last COMMAND ") + c.lastCommand +
                   " COMMAND ${CMAKE_COMMAND} -E touch last)\n";
        project += "add_custom_target(everything ALL DEPENDS last";
        for (int i = 1; i < steps; ++i)
            project += " o" + std::to_string(i);
        project += ")\n";
        ws.write("CMakeLists.txt", project);
        ProgramRun configure;
        configure.path = XN_CMAKE_COMMAND;
        configure.args = {"-S", ws.dir(), "-B", ws.path("build"), "-G", "Ninja"};
        const ProgramResult configured = configure.run();
        ASSERT_EQ(configured.exitCode, 0) << configured.out << configured.err;

        ProgramRun build;
        build.path = "/bin/bash";
        build.args = {"-c", "source \"$0\" && build_showing_progress \"$1\" -j 2 >\"$2\"",
                      scripts + "lib/build.bash", ws.path("build"), ws.path("progress")};
        // The caller's own status format is not what the count reads.
        build.environment["NINJA_STATUS"] = "%p ";
        build.environment["PATH"] = std::filesystem::path(XN_CMAKE_COMMAND).parent_path().string() +
                                    ":" + std::string(std::getenv("PATH"));
        const ProgramResult result = build.run();
        const std::string shown = ws.read("progress");
        EXPECT_EQ(result.exitCode != 0, c.fails) << shown << result.err;

        std::vector<int> counted;
        std::vector<std::string> other;
        for (const std::string& line : lines(shown)) {
            int done = 0, total = 0, percent = 0;
            if (std::sscanf(line.c_str(), "   built %d of %d steps (%d%%)", &done, &total,
                            &percent) == 3) {
                EXPECT_EQ(total, steps) << line;
                EXPECT_EQ(percent, done * 100 / total) << line;
                counted.push_back(done);
            } else {
                other.push_back(line);
            }
        }
        ASSERT_FALSE(counted.empty()) << shown;
        EXPECT_EQ(counted.front(), 1) << shown;
        EXPECT_LE(counted.size(), 11u) << shown;
        for (size_t i = 1; i < counted.size(); ++i)
            EXPECT_GE(counted[i], counted[i - 1] + steps / 10 - 1) << shown;
        if (c.fails) {
            EXPECT_LT(counted.back(), steps) << shown;
            bool failedShown = false;
            for (const std::string& line : other)
                failedShown = failedShown || line.rfind("FAILED: ", 0) == 0;
            EXPECT_TRUE(failedShown) << shown;
        } else {
            EXPECT_EQ(counted.back(), steps) << shown;
            EXPECT_EQ(other, std::vector<std::string>{"warning: kept in the log"}) << shown;
        }
    }
}
