// The job list against the server simulator: a workspace with the configuration key (install
// path in the workspace), a simulator holding jobs of this user and of others on two printers,
// and the program's document, frame and view built in process.
#pragma once

#include "CLujobsApp.h"
#include "CLujobsDoc.h"
#include "CMainFrame.h"
#include "JobListSettings.h"
#include "JobSimulator.h"
#include "Socket.h"
#include "TempWorkspace.h"
#include "UiTest.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The font caches of Qt and the font libraries stay with their global objects at exit (as in
// tests/support/lsan-qt.supp); each test binary includes this header once.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Gui.so\nleak:libQt6Core.so\nleak:libQt6Widgets.so\nleak:libfreetype.so\n"
           "leak:libharfbuzz.so\nleak:libfontconfig.so\n";
}

class JobListFixture : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ws.setEnv("XN_REGISTRY", ws.path("registry").c_str());
        ws.write("registry", "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset Vuzedi\\Configuration]\n"
                             "\"InstallPath\"=\"" + ws.path("install") + "\"\n");
        Str host;
        Socket::getHostName(host);
        me = WindowsUserName() + "@" + host.ptr();
        ws.write("objects.txt", objects());
        sim = std::make_unique<JobSimulator>(ws.path("objects.txt"));
        ASSERT_TRUE(sim->start());
        SetCommandLineServer("127.0.0.1", sim->portText());
    }

    void TearDown() override
    {
        app.reset();
        sim.reset();
        UiTest::TearDown();
    }

    // This user's jobs 11 (9 pages), 12 (100 pages), 13 (10 pages) on p1; bob's 21 on p1 and
    // this user's name on another host (22); only bob's 31 on p2.
    std::string objects() const
    {
        auto job = [](const std::string& id, const std::string& printer, const std::string& name,
                      const std::string& owner, const std::string& pages,
                      const std::string& extra = "") {
            return "object id-oc-job " + id + " " + printer + "\n" +
                   "    1.0.10175.1.3.1.0 = " + id + "\n" +
                   "    1.0.10175.1.3.1.1 = \"" + name + "\"\n" +
                   "    1.0.10175.1.3.1.2 = " + owner + "\n" +
                   "    1.0.10175.1.3.1.3 = " + owner + "\n" +
                   "    1.0.10175.1.3.1.43 = " + printer + "\n" +
                   "    1.0.10175.1.3.1.204 = 19980315143000\n" + extra +
                   "    document 1\n" +
                   "        1.0.10175.1.3.15.0 = 1\n" +
                   "        1.0.10175.1.3.1.107 = " + pages + "\n\n";
        };
        const std::string user = WindowsUserName();
        return "object id-oc-server s1\n    1.0.10175.1.3.3.0 = s1\n\n"
               "object id-oc-printer p1 s1\n    1.0.10175.1.3.2.0 = p1\n"
               "    1.0.10175.1.3.2.2 = \"Room 1\"\n    1.0.10175.1.3.2.5 = 1.3.57.0.4.3.6.999.8\n\n"
               "object id-oc-printer p2 s1\n    1.0.10175.1.3.2.0 = p2\n"
               "    1.0.10175.1.3.2.5 = 1.3.57.0.4.3.6.999.8\n\n" +
               job("11", "p1", "beta", me, "9",
                   "    1.0.10175.1.3.1.200 = 1.0.10175.1.6.18.10\n"
                   "    1.0.10175.1.3.1.228 = 1.0.10175.1.6.19.2 1.0.10175.1.6.19.99\n"
                   "    1.0.10175.1.3.1.15 = 1:2:3\n"
                   "    1.0.10175.1.3.1.35 = 250\n") +
               job("12", "p1", "alpha", me, "100") + job("13", "p1", "gamma", me, "10") +
               job("21", "p1", "bobs", "bob@ws2", "5") +
               job("22", "p1", "elsewhere", user + "@otherhost", "7") +
               job("31", "p2", "bob only", "bob@ws2", "1");
    }

    // Builds the program's objects for printer as the program does at start-up.
    void open(const std::string& printer)
    {
        app = std::make_unique<CLujobsApp>();
        ASSERT_TRUE(app->InitInstance("lujobs 127.0.0.1 " + sim->portText() + " " + printer));
    }

    CLujobsView& view() { return app->GetMainFrame()->GetView(); }
    CListCtrl& list() { return view().GetListCtrl(); }

    std::vector<std::string> column(int col)
    {
        std::vector<std::string> texts;
        const int rows = UiCall([&] { return list().GetItemCount(); });
        for (int row = 0; row < rows; ++row)
            texts.push_back(UiCall([&] { return list().GetItemTextUtf8(row, col); }));
        return texts;
    }

    void selectRows(std::initializer_list<int> rows)
    {
        UiRun([&] {
            for (int row = 0; row < list().GetItemCount(); ++row)
                list().SetItemState(row, 0, LVIS_SELECTED);
            for (int row : rows)
                list().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        });
    }

    int rowOf(const std::string& id)
    {
        const std::vector<std::string> ids = column(2);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == id)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Texts of the message boxes shown, in order.
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : logged("msgbox ")) {
            // msgbox <id> <style> "caption" "text" answer <n>
            std::size_t q1 = line.find('"');
            std::size_t q2 = line.find('"', q1 + 1);
            std::size_t q3 = line.find('"', q2 + 1);
            std::size_t q4 = line.rfind("\" answer");
            if (q3 != std::string::npos && q4 != std::string::npos && q4 > q3)
                texts.push_back(line.substr(q3 + 1, q4 - q3 - 1));
        }
        return texts;
    }

    // Requests the simulator received that hold text.
    int requestsWith(const std::string& text) const
    {
        int count = 0;
        for (const auto& [code, request] : sim->requests())
            count += request.find(text) != std::string::npos;
        return count;
    }

    // The user's "Vuzedi.ini" in the install path.
    void writeIni(const std::string& text) const
    {
        std::filesystem::create_directories(ws.path("install/" + WindowsUserName()));
        ws.write("install/" + WindowsUserName() + "/Vuzedi.ini", text);
    }

    static void answerBoxes(int count)
    {
        for (int i = 0; i < count; ++i)
            UiScriptAdd("msgbox 0", UiAnswer().answer(IDOK));
    }

    TempWorkspace ws;
    std::string me;
    std::unique_ptr<JobSimulator> sim;
    std::unique_ptr<CLujobsApp> app;
};
