// xnprinthost: an outside print host of our own. It loads the plug-in library by name, the way
// a print host does, links nothing of the system but the platform layer (its Windows, for the
// last error) and calls the plug-in's entry points with wide (UTF-16) text made from its UTF-8
// arguments.
//
//   xnprinthost [-l LIBRARY] [-n] enum HOST PORT COUNT
//   xnprinthost [-l LIBRARY] [-n] print HOST PORT PRINTER MODE FILE [TITLE [USER]]
//   xnprinthost [-l LIBRARY] dummy
//
// LIBRARY is "libluzeph.so" unless given, looked for along the library search path, then
// beside this program and in ../lib of it. -n passes a null record array (enum) or job record
// (print). enum offers COUNT records, each preset to "-" texts and state -1, and prints the
// result, count and needed, then every record; print prints the result and out (MODE 1 fax,
// 2 e-mail, other print; the plug-in deletes FILE once it is done with it); dummy prints
// DummyFunction's result. COUNT and MODE are whole numbers. Exit 0 when the entry point did its
// work (enum: the records were filled, the server has no printer, or needed tells how many
// records it takes; print: the server took the job), 1 when the library, the entry point or
// the records cannot be had, 2 for a usage error, 3 when the entry point failed: one line on
// standard error then says so (print: why, from the plug-in's last error, and what became of
// FILE).
#include "../../xnwindll/plugin/PluginEntry.h"

#include "LastError.h"
#include "ProgramOutput.h"
#include "ProgramUsage.h"
#include "ProcessStart.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cuchar>
#include <new>
#include <string>
#include <vector>

namespace
{

const char* const About =
    "xnprinthost: a print host of our own: loads the print plug-in (libluzeph.so unless -l\n"
    "names another library) and calls one of its entry points.\n"
    "  enum   lists the printers of the server HOST:PORT into COUNT records\n"
    "  print  submits FILE to PRINTER (MODE 1 fax, 2 e-mail, any other number print); the\n"
    "         plug-in deletes FILE once the server has it or a person saw it refused\n"
    "  dummy  warns when the local port 25 is taken\n"
    "  -n     passes no record array (enum) or job record (print)\n"
    "Exit 0 when done, 1 when the library cannot be used, 2 for a usage error, 3 when the\n"
    "entry point failed (a line on standard error says so).\n";
const char* const Usage =
    "usage: xnprinthost [-l LIBRARY] [-n] enum HOST PORT COUNT\n"
    "       xnprinthost [-l LIBRARY] [-n] print HOST PORT PRINTER MODE FILE [TITLE [USER]]\n"
    "       xnprinthost [-l LIBRARY] dummy\n";

int usageError(const std::string& why)
{
    return RefuseCommandLine(("xnprinthost: " + why + "\n").c_str(), Usage);
}

// A whole number of 32 bits (the entry points take an int), the whole text of it.
bool wholeNumber(const char* text, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return false;
    value = static_cast<int>(n);
    return true;
}

std::u16string wide(const char* text)
{
    std::u16string out;
    std::mbstate_t state{};
    const char* end = text + std::strlen(text);
    while (text < end) {
        char16_t c = 0;
        const std::size_t used =
            std::mbrtoc16(&c, text, static_cast<std::size_t>(end - text), &state);
        if (used == static_cast<std::size_t>(-3)) {
            out += c; // the second half of a surrogate pair
            continue;
        }
        if (used == 0 || used > static_cast<std::size_t>(end - text)) {
            out += u'\uFFFD';
            ++text;
            state = std::mbstate_t{};
            continue;
        }
        out += c;
        text += used;
    }
    return out;
}

// A field's text as UTF-8 in double quotes; "<unterminated>" when no zero ends it in the field.
// Half of a surrogate pair, which no text should hold, is shown as "<U+D83D>" and the like.
std::string shown(const WCHAR* field, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && field[n] != 0)
        ++n;
    if (n == size)
        return "<unterminated>";
    std::string out = "\"";
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t unit = field[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool paired = high && i + 1 < n && field[i + 1] >= 0xDC00 && field[i + 1] <= 0xDFFF;
        if ((unit >= 0xD800 && unit <= 0xDFFF) && !paired) {
            char half[16];
            std::snprintf(half, sizeof half, "<U+%04X>", static_cast<unsigned>(unit));
            out += half;
            continue;
        }
        const char32_t c =
            paired ? 0x10000 + ((unit - 0xD800) << 10) + (field[++i] - 0xDC00) : unit;
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t length = std::c32rtomb(bytes, c, &state);
        if (length != static_cast<std::size_t>(-1))
            out.append(bytes, length);
    }
    return out + "\"";
}

template <typename Function> Function* entry(void* library, const char* name)
{
    auto* function = reinterpret_cast<Function*>(dlsym(library, name));
    if (!function)
        std::fprintf(stderr, "xnprinthost: %s\n", dlerror());
    return function;
}

int listPrinters(void* library, char** args, int count, bool nullRecords)
{
    auto* enumPrinters = entry<decltype(EnumPrinters)>(library, "EnumPrinters");
    if (!enumPrinters)
        return 1;
    const std::u16string host = wide(args[0]), port = wide(args[1]);
    const WCHAR* hostText = host.c_str();
    const WCHAR* portText = port.c_str();
    std::vector<PrinterRecord> records;
    try {
        records.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "xnprinthost: %d records do not fit in memory\n", count);
        return 1;
    }
    for (PrinterRecord& r : records) {
        r.name[0] = r.location[0] = r.description[0] = u'-';
        r.name[1] = r.location[1] = r.description[1] = 0;
        r.state = -1;
    }
    PrinterRecord* array = records.data();
    int needed = -7;
    const int rc =
        enumPrinters(&hostText, &portText, nullRecords ? nullptr : &array, &count, &needed);
    printOutput("result=%d count=%d needed=%d\n", rc, count, needed);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PrinterRecord& r = records[i];
        printOutput("record %zu name=%s location=%s description=%s state=%d\n", i,
                    shown(r.name, std::size(r.name)).c_str(),
                    shown(r.location, std::size(r.location)).c_str(),
                    shown(r.description, std::size(r.description)).c_str(), r.state);
    }
    // -1 is an answer too: the records offered were too few, and needed says how many it takes.
    if (rc == 0 || rc == -1)
        return 0;
    flushOutput();
    std::fprintf(stderr, "xnprinthost: the printers of %s:%s were not listed (result %d)\n",
                 args[0], args[1], rc);
    return 3;
}

// done: what the server took, said even when the output that tells it could not be written.
int printFile(void* library, char** args, int n, int mode, bool nullRecord, std::string& done)
{
    auto* printJob = entry<decltype(PrintJob)>(library, "PrintJob");
    if (!printJob)
        return 1;
    SetLastError(ERROR_SUCCESS);
    const std::u16string host = wide(args[0]), port = wide(args[1]), printer = wide(args[2]);
    const std::u16string file = wide(args[4]);
    const std::u16string title = wide(n > 5 ? args[5] : "");
    const std::u16string user = wide(n > 6 ? args[6] : "");
    const WCHAR* hostText = host.c_str();
    const WCHAR* portText = port.c_str();
    const WCHAR* printerText = printer.c_str();
    // The words the plug-in does not read carry a pattern, as a host's other fields would.
    JobRecordWord record[12];
    for (JobRecordWord& word : record)
        word = 0x5A5A5A5A;
    record[JOB_FILE_WORD] = reinterpret_cast<JobRecordWord>(file.c_str());
    record[JOB_TITLE_WORD] = reinterpret_cast<JobRecordWord>(title.c_str());
    record[JOB_USER_WORD] = reinterpret_cast<JobRecordWord>(user.c_str());
    // Whether FILE was there to begin with: what became of it is told only of a file that was.
    struct stat entry;
    const bool existed = lstat(args[4], &entry) == 0;
    int out = -7;
    const int rc =
        printJob(&hostText, &portText, &printerText, mode, nullRecord ? nullptr : record, &out);
    const DWORD outcome = GetLastError();
    printOutput("result=%d out=%d\n", rc, out);
    if (outcome == ERROR_SUCCESS) {
        done = std::string("the server took the job of ") + args[4];
        return 0;
    }
    const bool kept = lstat(args[4], &entry) == 0;
    flushOutput();
    // A window nobody could answer: what would answer it.
    const std::string hint = outcome == ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION
                                 ? ". " + NobodyToAnswer("the plug-in's window", "xnprinthost")
                                 : "";
    if (*args[4] == 0)
        std::fprintf(stderr, "xnprinthost: no file was named (error %u: %s)%s\n",
                     static_cast<unsigned>(outcome), SystemErrorText(outcome), hint.c_str());
    else
        std::fprintf(stderr, "xnprinthost: %s was not printed (error %u: %s); %s%s\n", args[4],
                     static_cast<unsigned>(outcome), SystemErrorText(outcome),
                     !existed ? "there is no such file"
                     : kept   ? "it is kept, print it again once the cause is mended"
                              : "the plug-in deleted it",
                     hint.c_str());
    return 3;
}

// The library by name through the search path, else beside this program or in ../lib of it
// (an installed tree), as a host finds the plug-in it ships with.
void* openLibrary(const std::string& name)
{
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library || name.find('/') != std::string::npos)
        return library;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return nullptr;
    std::string dir(self, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/') + 1);
    for (const std::string& path : {dir + name, dir + "../lib/" + name})
        if ((library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)))
            return library;
    dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); // for dlerror
    return nullptr;
}

int runHost(int argc, char** argv, std::string& done)
{
    if (HelpAsked(argc, argv))
        return ShowHelp(About, Usage);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const char* libraryName = "libluzeph.so";
    bool nullRecord = false;
    int next = 1;
    for (; next < argc && argv[next][0] == '-'; ++next) {
        if (std::strcmp(argv[next], "-l") == 0 && next + 1 == argc)
            return usageError("-l needs a LIBRARY");
        else if (std::strcmp(argv[next], "-l") == 0)
            libraryName = argv[++next];
        else if (std::strcmp(argv[next], "-n") == 0)
            nullRecord = true;
        else
            return usageError(std::string("unknown option ") + argv[next]);
    }
    if (next == argc)
        return usageError("no entry point named (enum, print or dummy)");
    const std::string command = argv[next++];
    const int n = argc - next;
    if (command != "enum" && command != "print" && command != "dummy")
        return usageError("no entry point " + command + " (enum, print or dummy)");
    if ((command == "enum" && n != 3) || (command == "print" && (n < 5 || n > 7)) ||
        (command == "dummy" && n != 0))
        return usageError("wrong number of arguments for " + command);
    if (command == "dummy" && nullRecord)
        return usageError("-n passes no record to dummy");
    int number = 0;
    if (command == "enum" && !wholeNumber(argv[next + 2], number))
        return usageError(std::string("COUNT is not a whole number of 32 bits: ") + argv[next + 2]);
    if (command == "print" && !wholeNumber(argv[next + 3], number))
        return usageError(std::string("MODE is not a whole number of 32 bits: ") + argv[next + 3]);

    void* library = openLibrary(libraryName);
    if (!library) {
        std::fprintf(stderr, "xnprinthost: %s\n", dlerror());
        return 1;
    }
    int rc = 0;
    if (command == "enum") {
        rc = listPrinters(library, argv + next, number, nullRecord);
    } else if (command == "print") {
        // What the server took is said although nobody reads of it, a reader that has gone too.
        catchBrokenPipe();
        rc = printFile(library, argv + next, n, number, nullRecord, done);
    } else {
        auto* dummy = entry<decltype(DummyFunction)>(library, "DummyFunction");
        if (dummy)
            printOutput("result=%d\n", dummy(0, 0, 0));
        rc = dummy ? 0 : 1;
    }
    // The plug-in stays loaded until the process ends, as a print host keeps its plug-ins.
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    startProcess();
    std::string done;
    const int rc = runHost(argc, argv, done);
    return endProgram(rc, done);
}
