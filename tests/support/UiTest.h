#pragma once

// For tests of windows (link xndesktop): each test starts with no queued answers and an empty
// in-memory log, and fails when a window went unanswered or an answer was left unused.
#include "Desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class UiTest : public ::testing::Test
{
protected:
    void SetUp() override { UiScriptReset(); }
    void TearDown() override
    {
        EXPECT_THAT(UiUnanswered(), ::testing::IsEmpty()) << "windows nobody answered";
        EXPECT_THAT(UiScriptLeft(), ::testing::IsEmpty()) << "answers no window took";
        UiScriptReset();
    }

    // Log lines that start with prefix.
    static std::vector<std::string> logged(const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : UiLogLines()) {
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    // Where a test keeps its screenshots: the build tree's artefacts folder, also when a test
    // program is run by hand from another folder.
    static std::string artefact(const std::string& name)
    {
        const char* dir = std::getenv("XN_ARTEFACTS");
        std::string root = dir && *dir ? dir : XN_BINARY_DIR "/../artefacts";
        std::filesystem::create_directories(root);
        return root + "/" + name;
    }
};
