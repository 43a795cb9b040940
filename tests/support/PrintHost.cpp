#include "PrintHost.h"

#include <cstdlib>
#include <sstream>

#include "PrivateNetwork.h"
#include "ProgramRun.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

int PrintHostResult::field(const std::string& name) const
{
    const auto it = fields.find(name);
    return it == fields.end() ? -9999 : std::atoi(it->second.c_str());
}

namespace
{

// The text of a log's quoted field starting at at (a '"'), with UiQuote's escapes undone; at is
// left behind its closing quote.
std::string unquote(const std::string& line, std::size_t& at)
{
    std::string out;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) {
            ++at;
            out += line[at] == 'n' ? '\n' : line[at];
        } else {
            out += line[at];
        }
    }
    ++at;
    return out;
}

} // namespace

PrintHostResult runPrintHost(const std::vector<std::string>& args,
                             const std::vector<std::string>& script,
                             const std::map<std::string, std::optional<std::string>>& env)
{
    TempWorkspace ui;
    std::string answers;
    for (const std::string& line : script)
        answers += line + "\n";
    ui.write("script", answers);
    ProgramRun run;
    run.path = XN_BINARY_DIR "/xnprinthost";
    run.args = args;
    run.environment["XN_UI_SCRIPT"] = ui.path("script");
    run.environment["XN_UI_LOG"] = ui.path("log");
    run.environment["QT_QPA_PLATFORM"] = "offscreen";
    // The leak checker's own thread tracer crashes now and then at the exit of a host whose
    // windows ran on the desktop layer's thread; the plug-in's address errors are still caught.
    run.environment["ASAN_OPTIONS"] = "detect_leaks=0";
    for (const auto& [name, value] : env)
        run.environment[name] = value;
    const ProgramResult ran = run.run();
    PrintHostResult result;
    result.exitCode = ran.exitCode;
    result.out = ran.out;
    result.err = ran.err;
    std::istringstream out(ran.out);
    std::string line;
    if (std::getline(out, line)) {
        std::istringstream pairs(line);
        std::string pair;
        while (pairs >> pair) {
            const std::size_t eq = pair.find('=');
            if (eq != std::string::npos)
                result.fields[pair.substr(0, eq)] = pair.substr(eq + 1);
        }
    }
    while (std::getline(out, line)) {
        const std::size_t name = line.find(" name=");
        if (line.rfind("record ", 0) == 0 && name != std::string::npos)
            result.records.push_back(line.substr(name + 1));
    }
    result.uiLog = ui.lines("log");
    for (const std::string& logged : result.uiLog) {
        EXPECT_EQ(logged.rfind("unanswered ", 0), std::string::npos)
            << "nobody answered: " << logged;
        // msgbox ID STYLE "caption" "text" answer N
        if (logged.rfind("msgbox ", 0) != 0)
            continue;
        result.boxIds.push_back(std::atoi(logged.c_str() + 7));
        std::size_t at = logged.find('"');
        if (at == std::string::npos)
            continue;
        unquote(logged, at);
        at = logged.find('"', at);
        result.boxes.push_back(at == std::string::npos ? "" : unquote(logged, at));
    }
    return result;
}

bool enterPrivateNetwork()
{
    std::string why;
    return enterPrivateNetwork(why);
}
