// xncmd: the console program behind the command names xnpr, xnls, xnmod and the rest. The name
// it is started under selects the server operation; options, argument files and operands become
// one request text, the server's output and error texts are copied to the console, and the
// commands the server asks for are run locally.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "CTrace.h"
#include "DynamicLinkLibrary.h"
#include "FileFind.h"
#include "Identity.h"
#include "Locale.h"
#include "MessageText.h"
#include "ProgramOutput.h"
#include "ProgramUsage.h"
#include "RequestLines.h"
#include "RuntimeLocale.h"
#include "ServerAddress.h"
#include "SimpleList.h"
#include "Socket.h"
#include "Str.h"
#include "ThinBinding.h"
#include "WinSock.h"
#include "XnClient.h"
#include "XnObject.h"
#include "XnResult.h"
#include "ProcessStart.h"

namespace
{

struct CommandRow {
    const char* longName;
    const char* shortName;
    char valuelessOptions[7];
};

// Indexed by request code - 1. Row 18 repeats "xnpr" and is never reached: row 10 matches first.
const CommandRow commandTable[27] = {
    {"xnclean", "xnclean", {'h'}},
    {"xncreate", "xncrea~", {'g', 'h'}},
    {"xndelete", "xndele~", {'h'}},
    {"xndisable", "xndisa~", {'h'}},
    {"xnenable", "xnenabl", {'h'}},
    {"", "", {'h'}},
    {"xnls", "xnls", {'g', 'h', 'F', 'U', 'j', 'R'}},
    {"xnmod", "xnmod", {'g', 'h'}},
    {"xnpause", "xnpause", {'h', 'j', 'n'}},
    {"xnpr", "xnpr", {'g', 'h', 'l'}},
    {"xnpromote", "xnprom~", {'h'}},
    {"xnq", "xnq", {'h', 'g', 'F', 'U'}},
    {"xnresubmit", "xnresu~", {'h'}},
    {"xnresume", "xnresum", {'h'}},
    {"xnrm", "xnrm", {'h'}},
    {"xnset", "xnset", {'g', 'h'}},
    {"xnshutdown", "xnshut~", {'h', 'n', 's'}},
    {"xnpr", "xnpr", {}},
    {"xnadd", "xnadd", {}},
    {"xnclose", "xnclose", {}},
    {"xnstopd", "xnstopd", {}},
    {"xnspace", "xnspace", {'h', 'n'}},
    {"xncontrol", "xncont~", {'h'}},
    {"xnreorder", "xnreor~", {'h'}},
    {"", "", {'h'}},
    {"xndistill", "xndist~", {'h'}},
    {"xnaccount", "xnacco~", {'h', 'f'}},
};

// The program's own messages are string resources of the resource library, numbered as the
// message plus this base; each takes its insert through one "%s".
const int MessageStringBase = 4000;

Str commandName;

// The server's output text of a command that may change something (all but the listings): when
// it cannot be written, the line that says so repeats it, so that nobody does the work twice.
// Only its beginning is kept, on one line, however many jobs it names.
class KeptAnswer
{
public:
    void add(const char* data, size_t length)
    {
        for (size_t i = 0; i < length && !more; ++i) {
            const char c = data[i] == '\n' || data[i] == '\r' ? ' ' : data[i];
            if (text.size() < Shown)
                text += c;
            else
                more = c != ' ';
        }
    }

    // For the line that says the output was lost; empty when the server answered nothing.
    std::string line() const
    {
        const size_t end = text.find_last_not_of(' ');
        if (end == std::string::npos)
            return std::string();
        return "the server answered: " + text.substr(0, end + 1) + (more ? " ..." : "");
    }

private:
    static constexpr size_t Shown = 1000;
    std::string text;
    bool more = false; // something beyond Shown was left out
};

const char* envValue(const char* name)
{
    return std::getenv(name);
}

const char* firstLocaleSetting(const char* fallback)
{
    const char* text = SystemLocaleText();
    return text ? text : fallback;
}

// "name: text" on standard error. Server texts carry their own line ends, and are written as
// the bytes they are (raw), NUL bytes included.
void writeError(const Str& text, const std::string& raw = std::string())
{
    std::fprintf(stderr, "%s: ", commandName.ptr());
    std::fwrite(text.ptr(), 1, text.numBytes(), stderr);
    std::fwrite(raw.data(), 1, raw.size(), stderr);
    std::fflush(stderr);
}

// A message of the client's own (a library message text or one of the program's) ends its line,
// which the resource texts do not do themselves.
void writeFailure(const Str& text)
{
    writeError(text);
    if (text.isEmpty() || text.ptr()[text.numBytes() - 1] != '\n')
        std::fputs("\n", stderr);
}

void writeMessage(int number, const char* insert, const char* reason = "")
{
    static DynamicLinkLibrary resources(Str("xnresrc.dll"), 1);
    Str text;
    if (number == XN_NO_LOCAL_HOST_NAME) {
        getClientMessageText(XN_NO_LOCAL_HOST_NAME, text);
    } else {
        Str format = resources.getStringResource(MessageStringBase + number);
        if (!format.isEmpty())
            Str::Format(text, format.ptr(), insert, reason);
    }
    if (text.isEmpty()) {
        text = "message ";
        text.append(number);
        text += " ";
        text += insert;
    }
    writeFailure(text);
}

// Messages of the program's own beyond those of the command table's design.
const int UsageMessage = 145;         // started under a name that names no command
const int LineFeedMessage = 168;      // a value that would end its request line early
const int CommandFailedMessage = 169; // a command the server asked for failed

// A value with a line feed would end its request line early and let the rest pass for request
// lines of its own: refused with a message that shows it, the line feed as "\n".
bool refusedLineFeed(const char* what, const char* value)
{
    if (!std::strchr(value, '\n'))
        return false;
    std::string shown = what;
    for (const char* p = value; *p; ++p)
        shown += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    writeMessage(LineFeedMessage, shown.c_str());
    return true;
}

void initLocale()
{
    const char* locale = firstLocaleSetting("en_US");
    Str value(locale);
    setenv("LC_ALL", value.ptr(), 1);
    RuntimeLocale::set(value.ptr());
}

// The name the program was started under, without directory, extension or capitals: started as
// /usr/bin/xnls, ./XNLS.EXE or C:\bin\xnls.exe it is xnls.
Str getCommandName(const char* path)
{
    Str name(path);
    int cut = std::max(name.reverseSearch('\\'), name.reverseSearch('/'));
    if (cut >= 0)
        name.retainFrom(cut + 1);
    int dot = name.forwardSearch('.', 0);
    if (dot >= 0)
        name.truncateFrom(dot);
    name.toLower();
    return name;
}

ThinBinding* makeBinding()
{
    return new ThinBinding(ServerAddress::commandLineBinding());
}

int lookupCommand(const Str& name)
{
    for (int code = XnObject::XN_CLEAN; code <= XnObject::XN_ACCOUNT; ++code) {
        const CommandRow& row = commandTable[code - 1];
        if (std::strncmp(row.longName, name.ptr(), 8) == 0 ||
            std::strncmp(row.shortName, name.ptr(), 7) == 0)
            return code;
    }
    return 0;
}

bool isValueless(int code, char letter)
{
    const char* letters = commandTable[code - 1].valuelessOptions;
    for (int i = 0; i < 7 && letters[i]; ++i)
        if (letters[i] == letter)
            return true;
    return false;
}

void addLine(Str& text, const char* key, const char* value)
{
    text += key;
    text += value;
    text += "\n";
}

// Entries of one argument file: options split from their values, "-" markers, operands.
bool readArgumentFile(const Str& fileName, SimpleList<Str>& entries, CTrace& trace)
{
    std::ifstream file(fileName.ptr(), std::ios::binary);
    const std::string shown = Quoted(fileName.ptr());
    if (!file) {
        writeMessage(167, shown.c_str(), std::strerror(errno));
        return true;
    }
    Str line;
    while (file.peek() != std::char_traits<char>::eof()) {
        line.getLine(file);
        trace.buffer("line before stripping", line.ptr(), line.numBytes());
        line.stripSyms(Str::Trailing, '\n');
        line.stripSyms(Str::Trailing, '\r');
        line.stripSyms(Str::BothEnds, ' ');
        trace.buffer("line after stripping", line.ptr(), line.numBytes());
        if (line.isEmpty())
            continue;
        unsigned char first = line.getCharAtIndex(0);
        if (first == '&') {
            trace.comment("EOF");
            continue;
        }
        if (first == 0xFF) {
            trace.comment("FF");
            continue;
        }
        if (first != '-') {
            trace.comment("object");
            entries.insert(line);
            continue;
        }
        char letter = line.numBytes() > 1 ? line.getCharAtIndex(1) : '\0';
        if (letter == '\0' || letter == ' ') {
            trace.comment("stdin");
            entries.insert(Str("-"));
            continue;
        }
        trace.comment("option");
        char option[3] = {'-', letter, '\0'};
        entries.insert(Str(option));
        Str value(line.ptr() + 2);
        value.stripSyms(Str::Leading, ' ');
        if (!value.isEmpty())
            entries.insert(value);
    }
    // A directory opens for reading here, but its first read fails.
    if (file.bad()) {
        writeMessage(167, shown.c_str(), std::strerror(errno));
        return true;
    }
    return false;
}

} // namespace

// Replaces a file pattern by one "zO" line per name the directory search returns; a pattern
// without match stays as it is. The pattern's directory part is kept, so that the server asks
// for files that exist.
int expand_wildcards(Str& operand)
{
    CTrace trace("expand_wildcards()", "CMND");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "expand_wildcards()");
    trace.value("input=", operand.ptr());
    std::string pattern = operand.ptr();
    Str directory(pattern.substr(0, pattern.find_last_of("/\\") + 1).c_str());
    Str lines;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(operand.ptr(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        lines = "zO";
        lines += operand;
        lines += "\n";
    } else {
        do {
            // A name with a line feed cannot go into a request: it is handed back alone.
            if (std::strchr(found.cFileName, '\n')) {
                FindClose(search);
                operand = directory;
                operand += found.cFileName;
                return -1;
            }
            lines += "zO";
            lines += directory;
            lines += found.cFileName;
            lines += "\n";
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    operand = lines;
    trace.value("output=", operand.ptr());
    return (int)operand.numBytes();
}

// Builds the request text, its header lines followed by operands (operandLines); true when a
// failure was reported and nothing must be sent.
bool createControlFile(const Str& name, const Str& operands, XnClient& client, Str& text)
{
    CTrace trace("createControlFile()", "CMND");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "createControlFile()");
    // An empty name would select a code that names no command: the user is told how to start
    // the program instead.
    if (name.isEmpty()) {
        writeMessage(UsageMessage, name.ptr());
        return true;
    }
    int code = lookupCommand(name);
    if (code == 0) {
        writeMessage(146, name.ptr());
        return true;
    }

    const char* lang = envValue("XN_LANG");
    const char* confirm = envValue("XN_CONFIRM_DELETE");
    const char* printer = envValue("XNPRINTER");
    if ((lang && refusedLineFeed("XN_LANG=", lang)) ||
        (confirm && refusedLineFeed("XN_CONFIRM_DELETE=", confirm)) ||
        (printer && refusedLineFeed("XNPRINTER=", printer)))
        return true;
    char codeByte[2] = {(char)code, '\0'};
    text = "";
    addLine(text, "zC", codeByte);
    if (lang)
        addLine(text, "zL", lang);
    if (code == XnObject::XN_CLEAN || code == XnObject::XN_DELETE || code == XnObject::XN_RM)
        addLine(text, "zF", confirm ? confirm : "");
    if (code == XnObject::XN_PR)
        addLine(text, "zS", "1.0.10175.1.6.41.22");
    addLine(text, "zP", printer ? printer : "");

    char user[257];
    DWORD userSize = sizeof user;
    if (!GetUserNameA(user, &userSize) && winsock::gethostname(user, 256) != 0) {
        writeMessage(XN_NO_LOCAL_HOST_NAME, "");
        return true;
    }
    trace.value("createControlFile()  hostid=", user);
    Str host;
    Socket::getHostName(host);
    trace.value("createControlFile()  host_name=", host.ptr());

    Str context;
    client.GetImportableContext(context);
    Str identity(user);
    identity += "@";
    identity += host;
    Str dceId;
    client.GetDceId(dceId);
    Str refused;
    int rc = context.isEmpty() ? 0 : RequestLines::appendLine("zD", context, text, refused);
    if (rc == 0)
        rc = RequestLines::appendLine("zI", identity, text, refused);
    if (rc == 0) {
        text += "zx";
        rc = RequestLines::appendIdentity(identity, Str(firstLocaleSetting("En_US")), " = ", text,
                                          refused);
    }
    if (rc == 0) {
        text += " ";
        rc = RequestLines::appendDce(dceId, text, refused);
    }
    if (rc != 0) {
        writeFailure(refused);
        return true;
    }
    text += "\n";
    text += operands;
    return false;
}

// The request lines of the options, argument files and operands; true when a failure was
// reported and nothing must be sent.
bool operandLines(const Str& name, int argc, char** argv, Str& text)
{
    CTrace trace("operandLines()", "CMND");
    const int code = lookupCommand(name);
    text = "";
    SimpleList<Str> entries;
    for (int i = 1; i < argc; ++i) {
        Str argument(argv[i]);
        if (!argument.isMatch(Str("-Z*"))) {
            trace.comment("Not -Z");
            if (refusedLineFeed("", argv[i]))
                return true;
            entries.insert(argument);
            continue;
        }
        Str fileName;
        if (argument.numBytes() == 2) {
            if (i + 1 >= argc) {
                writeMessage(146, "-Z");
                return true;
            }
            fileName = argv[++i];
        } else {
            fileName = argument.ptr() + 2;
        }
        if (readArgumentFile(fileName, entries, trace))
            return true;
    }

    const bool xnhost = ServerAddress::hostInEnvironment();
    entries.reset();
    for (Str* entry = entries.getNext(); entry; entry = entries.getNext()) {
        trace.value("line[0]=", entry->ptr());
        if (entry->getCharAtIndex(0) != '-') {
            if (code == XnObject::XN_PR &&
                (std::strchr(entry->ptr(), '?') || std::strchr(entry->ptr(), '*'))) {
                Str lines(*entry);
                if (expand_wildcards(lines) < 0) {
                    refusedLineFeed("", lines.ptr());
                    return true;
                }
                text += lines;
            } else {
                addLine(text, "zO", entry->ptr());
            }
            continue;
        }
        if (entry->numBytes() == 1) {
            text += "z--\n";
            continue;
        }
        unsigned char letter = entry->getCharAtIndex(1);
        char letterText[2] = {(char)letter, '\0'};
        if (letter > 127 || (letter == 'l' && xnhost)) {
            writeMessage(3, letterText);
            return true;
        }
        text += "z";
        text += letterText;
        if (entry->numBytes() > 2) {
            text += entry->ptr() + 2;
        } else if (!isValueless(code, (char)letter)) {
            if (Str* value = entries.getNext())
                text += *value;
        }
        text += "\n";
    }
    return false;
}

namespace
{

// Runs the ";"-separated commands the server asked for; a text without ";" runs nothing, as the
// server always ends a command with one.
void runCommands(const std::string& commands, int& exitCode)
{
    if (commands.find(';') == std::string::npos)
        return;
    flushOutput();
    // Each command is taken where it stands: the rest is never copied again.
    for (std::string::size_type start = 0;;) {
        const std::string::size_type semicolon = commands.find(';', start);
        const std::string command = commands.substr(
            start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        const int status = std::system(command.c_str());
        if (status != 0) {
            // The command's own output may say nothing: the user learns which one failed.
            std::string why = "\"" + command + "\" (";
            if (status == -1)
                why += "it could not be started)";
            else if (WIFEXITED(status))
                why += "exit code " + std::to_string(WEXITSTATUS(status)) + ")";
            else
                why += "ended by signal " + std::to_string(WTERMSIG(status)) + ")";
            writeMessage(CommandFailedMessage, why.c_str());
            exitCode = 1;
        }
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
}

// Output text goes to standard output piece by piece as it arrives; a message's pieces are
// flushed together once it is whole. A failed write is kept for the program's end. kept is the
// KeptAnswer of a command that may change something, null for a listing.
bool writeOutPiece(void* kept, const char* data, long length)
{
    if (kept)
        static_cast<KeptAnswer*>(kept)->add(data, static_cast<size_t>(length));
    writeOutput(data, static_cast<size_t>(length));
    return true;
}

void writeOut(const std::string& out, KeptAnswer* kept)
{
    writeOutPiece(kept, out.data(), static_cast<long>(out.size()));
    flushOutput();
}

// The documents of a print request: its operands and, for "-", standard input. A request with
// the option -l (the server on this machine, which may read the files itself) names none.
std::vector<std::string> printedDocuments(const Str& operands)
{
    std::vector<std::string> documents;
    const std::string lines = operands.ptr();
    std::string::size_type start = 0;
    while (start < lines.size()) {
        std::string::size_type end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        const std::string line = lines.substr(start, end - start);
        if (line.rfind("zl", 0) == 0)
            return {};
        if (line.rfind("zO", 0) == 0)
            documents.push_back(line.substr(2));
        else if (line == "z--")
            documents.push_back("-");
        start = end + 1;
    }
    return documents;
}

// Serves the server's messages until its end message or a failure; returns the exit code. For
// a print request, a document the server never asked for did not leave: the run fails. The
// output text goes to kept as well, when not null.
int serveResponses(XnClient& client, const std::vector<std::string>& documents, KeptAnswer* kept)
{
    int exitCode = 0;
    bool refused = false;
    // The texts as the server sent them: a NUL byte in them is written like any other. Output
    // text is written as it arrives, not gathered here.
    client.setOutputSink(writeOutPiece, kept);
    std::string out, err;
    int rc;
    while ((rc = client.waitForResponse(out, err)) > 0) {
        if (rc == 1)
            flushOutput();
        if (!out.empty()) {
            if (rc == 6)
                runCommands(out, exitCode);
            else
                writeOut(out, kept);
            out.clear();
        }
        if (!err.empty()) {
            writeError(Str(), err);
            exitCode = 1;
            refused = true;
            err.clear();
        }
    }
    // After a failure err holds the library's message text, not the server's.
    if (!err.empty()) {
        if (rc < 0)
            writeFailure(Str(err.c_str()));
        else
            writeError(Str(), err);
        exitCode = 1;
    }
    writeOut(out, kept);
    if (rc == 0 && !refused) {
        for (const std::string& document : documents) {
            if (client.fileRequested(Str(document.c_str())))
                continue;
            Str text;
            getClientMessageText(XN_DOCUMENT_NOT_REQUESTED, Str(document.c_str()), text);
            writeFailure(text);
            exitCode = 1;
        }
    }
    return exitCode;
}

// The program under its own name is no command: it answers --help, and takes nothing else.
// Under a command name every argument, --help too, goes to the server.
int answerOwnName(int argc, char** argv)
{
    // The distinct names of the table, in its order, on indented lines of at most 90 characters.
    std::vector<std::string> distinct;
    for (int code = XnObject::XN_CLEAN; code <= XnObject::XN_ACCOUNT; ++code) {
        const std::string name = commandTable[code - 1].longName;
        if (!name.empty() && std::find(distinct.begin(), distinct.end(), name) == distinct.end())
            distinct.push_back(name);
    }
    std::string names, line;
    for (const std::string& name : distinct) {
        if (!line.empty() && line.size() + 1 + name.size() > 90) {
            names += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "  " : " ") + name;
    }
    names += line + "\n";
    const std::string about =
        "xncmd: the console program of the print server's client, run under one of its command\n"
        "names, each a server operation:\n" +
        names +
        "Its options and operands go to the server, which answers for each command (COMMAND\n"
        "--help asks it). XNHOST names the server's host, XN_SOCKET its port (6874 unless set),\n"
        "XNPRINTER the printer when -P names none.\n";
    const char* const usage = "usage: COMMAND [-LETTER [VALUE] | -Z FILE | OPERAND] ...\n";
    if (HelpAsked(argc, argv))
        return ShowHelp(about.c_str(), usage);
    return RefuseCommandLine("xncmd: runs under one of its command names (xnpr, xnls, xnrm ...); "
                             "as xncmd it only answers --help\n",
                             usage);
}

// Runs the command the program was started as; what the server answered to a command that may
// change something goes to answer.
int runCommand(int argc, char** argv, KeptAnswer& answer)
{
    initLocale();
    commandName = getCommandName(argc > 0 ? argv[0] : "");
    if (commandName == "xncmd")
        return answerOwnName(argc, argv);
    WSADATA wsaData;
    WSAStartup(0x0101, &wsaData);

    Str badPort;
    if (!ServerAddress::environmentPortValid(badPort)) {
        Str text;
        getClientMessageText(XN_BAD_PORT, badPort, text);
        writeFailure(text);
        return 2;
    }
    // The operands come first: a job of standard input ("-") is read whole before the
    // connection is made, so that no producer, however slow, outlasts the server's time-out.
    Str operands;
    const int code = lookupCommand(commandName);
    // A listing cut short by its reader ends quietly, as listings do; any other command says
    // what the server did although nobody read of it, a reader that has gone too.
    KeptAnswer* const kept = code != XnObject::XN_LS && code != XnObject::XN_Q ? &answer : nullptr;
    if (kept)
        catchBrokenPipe();
    if (code != 0 && operandLines(commandName, argc, argv, operands))
        return 1;
    Str message;
    if (code == XnObject::XN_PR &&
        ("\n" + std::string(operands.ptr())).find("\nz--\n") != std::string::npos) {
        // A closed input is said as such, before anything goes to the server.
        if (standardStreamWasClosed(0)) {
            getClientMessageText(XN_STDIN_FAILED, message);
            message += " (standard input is closed)";
        }
        if (!message.isEmpty() || XnClient::spoolStdin(message) != 0) {
            writeFailure(message);
            return 1;
        }
    }
    std::unique_ptr<ThinBinding> binding(makeBinding());
    int rc = 0;
    auto client = std::make_unique<XnClient>(rc, message, binding.get(), nullptr, nullptr, nullptr);
    if (rc != 0) {
        writeFailure(message);
        return 2;
    }

    Str text;
    if (createControlFile(commandName, operands, *client, text))
        return 1;
    std::vector<char> request(text.ptr(), text.ptr() + text.numBytes());
    request.push_back('\0');
    rc = client->sendCommand(request.data(), (long)request.size(), message);
    if (rc != 0) {
        writeFailure(message);
        return 1;
    }
    return serveResponses(
        *client, code == XnObject::XN_PR ? printedDocuments(operands) : std::vector<std::string>(),
        kept);
}

} // namespace

int main(int argc, char** argv)
{
    startProcess();
    KeptAnswer answer;
    const int exitCode = runCommand(argc, argv, answer);
    return endProgram(exitCode, answer.line());
}
