/*
 * Starts the job list program and owns its document and main frame. InitInstance splits the
 * command line into host, port and printer, records the server for the document to read, builds
 * the document and then the frame over it, and opens the printer's job list before the window is
 * shown. Run hands control to the frame. The destructor tears down frame before document.
 */
#include "CLujobsApp.h"

#include "CLujobsDoc.h"
#include "CMainFrame.h"
#include "JobListSettings.h"

#include <cstring>
#include <vector>

std::vector<std::string> LujobsTokens(const std::string& text, std::size_t most)
{
    std::vector<std::string> tokens;
    std::size_t start = text.find_first_not_of(" ,\t\n");
    // Runs of separators count as one, so ",a  b," gives "a" and "b". The loop stops once most
    // tokens are taken, and the rest of the text is ignored.
    while (start != std::string::npos && tokens.size() < most) {
        const std::size_t end = text.find_first_of(" ,\t\n", start);
        // When no separator follows, npos as the length takes the rest of the text.
        tokens.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(" ,\t\n", end);
    }
    return tokens;
}

bool ParseLujobsCommandLine(const std::string& commandLine, const std::string& installDirectory,
                            LujobsCommandLine& out)
{
    std::string rest = commandLine;
    // The install directory may hold blanks: the program's path is passed over whole.
    if (!installDirectory.empty()) {
        // For "C:\Apps\My Dir\lujobs.exe host 515 PRN" with install directory "C:\Apps\My Dir\",
        // rest becomes "lujobs.exe host 515 PRN".
        const std::size_t at = rest.find(installDirectory);
        if (at != std::string::npos)
            rest = rest.substr(at + installDirectory.size());
    }
    // Token 0 is what is left of the program's path, so host, port and printer are tokens 1 to 3.
    const std::vector<std::string> tokens = LujobsTokens(rest, 4);
    if (tokens.size() < 4)
        return false;
    out.host = tokens[1];
    out.port = tokens[2];
    out.printer = tokens[3];
    return true;
}

CLujobsApp::CLujobsApp() = default;

CLujobsApp::~CLujobsApp()
{
    // The frame's view lets go of its rows before the document releases the jobs.
    m_frame.reset();
    // The view's destructor unregisters itself from the document, so the document must still exist
    // when the frame goes.
    m_document.reset();
}

bool CLujobsApp::InitInstance(const std::string& commandLine)
{
    LujobsCommandLine tokens;
    if (!ParseLujobsCommandLine(commandLine, InstallDirectory(), tokens))
        return false;
    // The document's constructor reads the command-line port, so this must come before the
    // document is built.
    SetCommandLineServer(tokens.host, tokens.port);

    m_document = std::make_unique<CLujobsDoc>();
    m_frame = std::make_unique<CMainFrame>(*m_document);
    if (!m_frame->Create())
        return false;
    m_document->OnOpenDocument(tokens.printer.c_str());
    m_frame->OnDocumentOpened();

    m_userName = WindowsUserName(512);
    m_frame->CheckShowAllUsers(ReadShowAllUsersJobs(m_userName));
    m_frame->ShowWindow();
    return true;
}

int CLujobsApp::Run()
{
    return m_frame ? m_frame->Run() : 1;
}
