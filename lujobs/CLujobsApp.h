// LUJOBS, the job list program: started as "lujobs HOST PORT PRINTER" (blanks, commas, tabs or
// line feeds between), it shows the jobs of that printer of the print server.
#pragma once

#include "RegistryValue.h"

#include <memory>
#include <string>
#include <vector>

class CLujobsDoc;
class CMainFrame;

// Host, port and printer tokens of a command line.
struct LujobsCommandLine {
    std::string host;
    std::string port;
    std::string printer;
};

// The first `most` tokens of text, split at blanks, commas, tabs and line feeds.
std::vector<std::string> LujobsTokens(const std::string& text, std::size_t most);

// Splits the command line (the program's own path first) after the install directory, when
// the command line holds it; false when host, port or printer is missing.
bool ParseLujobsCommandLine(const std::string& commandLine, const std::string& installDirectory,
                            LujobsCommandLine& out);

class CLujobsApp
{
public:
    CLujobsApp();
    ~CLujobsApp();

    // Start-up from the process's command line; false ends the program without a window.
    bool InitInstance(const std::string& commandLine);
    // Runs the main window until it closes; the exit code.
    int Run();

    CLujobsDoc* GetDocument() const { return m_document.get(); }
    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    const std::string& UserName() const { return m_userName; }
    // The install path's registry value, built at start-up and not loaded (the install
    // directory is read directly).
    const RegistryValue& InstallPathValue() const { return m_installPath; }

private:
    RegistryValue m_installPath{"Lumaset Vuzedi", "Configuration", "InstallPath"};
    std::unique_ptr<CLujobsDoc> m_document;
    std::unique_ptr<CMainFrame> m_frame;
    std::string m_userName;
};
