/*
 * Maps message numbers to texts. Client numbers go through clientTextResource to a string of the
 * shared resource library. Server numbers go first to messageCatalog, which picks the row for the
 * locale code (row 0 when none matches) and loads that catalogue library once per process under
 * handlesLock, using row 0's library when the locale's file is not found. A number the catalogue
 * lacks then goes to the client string, formatted with the caller's arguments, and last to generic
 * string 208. Catalogues named "kvtmsg..." skip the locale table and are cached by name.
 */
#include "MessageText.h"

#include "CTrace.h"
#include "Library.h"
#include "Locale.h"
#include "ThinLocale.h"
#include "XnResult.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace
{

const int outSize = 1024;           // the caller's buffer, terminator included
const int clientTextSize = 520;     // a client text read for a server number
const int catalogueTextSize = 5000; // a catalogue text
const unsigned genericText = 208;   // "no text for number %d"
// The text of 70 where the resource library cannot give it (it may need memory to load): short
// enough for a string's own store, so that it needs none either.
const char outOfMemoryText[] = "Not enough memory.";

// One catalogue that a locale offers: the name and set that callers pass to messageCatalog, and
// the library file its texts are loaded from.
struct CatalogueRow {
    const char* name;
    int set;
    const char* file;
};

// The first locale row is the fallback: its libraries stand in for a missing one.
const struct {
    int localeId;
    CatalogueRow catalogues[1];
} localeRows[] = {
    {3, {{"lurmsg.txt", 5010, "xnservice_en_US.dll"}}},
    {2, {{"lurmsg.txt", 5010, "xnservice_de_DE.dll"}}},
    {4, {{"lurmsg.txt", 5010, "xnservice_es_ES.dll"}}},
    {5, {{"lurmsg.txt", 5010, "xnservice_fr_FR.dll"}}},
    {20, {{"lurmsg.txt", 5010, "xnservice_it_IT.dll"}}},
    {6, {{"lurmsg.txt", 5010, "xnservice_Ja_JP.dll"}}},
};
const size_t localeCount = sizeof localeRows / sizeof localeRows[0];
// Both counts follow the table, so catalogueHandles is sized from it.
const size_t cataloguesPerLocale = sizeof localeRows[0].catalogues / sizeof(CatalogueRow);

// Catalogue libraries stay loaded for the life of the process once opened.
std::mutex handlesLock;
// One handle per locale row and catalogue, starting null; a failed load leaves it null, so the
// next request tries again.
HMODULE catalogueHandles[localeCount][cataloguesPerLocale];
// kvtmsg libraries, keyed by the name they were asked for; a failed load is not kept, so it is
// retried at the next request.
std::vector<std::pair<std::string, HMODULE>> kvtmsgHandles;

HMODULE catalogueHandle(size_t locale, size_t position, DWORD& error)
{
    // One lock guards both caches, so two threads cannot both load the same entry.
    std::lock_guard<std::mutex> hold(handlesLock);
    HMODULE& handle = catalogueHandles[locale][position];
    if (!handle) {
        handle = LoadLibrary(localeRows[locale].catalogues[position].file);
        // error is set only by a load made here; a cached handle leaves the caller's value, which
        // messageCatalog starts at 0.
        error = handle ? 0 : GetLastError();
    }
    return handle;
}

HMODULE kvtmsgHandle(const char* name)
{
    std::lock_guard<std::mutex> hold(handlesLock);
    for (const auto& [loaded, handle] : kvtmsgHandles) {
        if (loaded == name)
            return handle;
    }
    HMODULE handle = LoadLibrary(name);
    if (handle)
        kvtmsgHandles.emplace_back(name, handle);
    return handle;
}

Str loadText(HMODULE module, unsigned long number)
{
    // The 5000-byte buffer is on the heap; if its allocation throws std::bad_alloc on the server
    // path, MapServerMsgToText turns that into the "MSG:" text.
    std::vector<char> buf(catalogueTextSize);
    // A null module or a number without a string gives an empty Str, which callers read as no
    // text.
    if (!module || !LoadString(module, static_cast<UINT>(number), buf.data(), catalogueTextSize))
        return Str();
    return Str(buf.data());
}

// Rewrites "%1!s!" inserts as "%1$s", the positional form Str::Format reads.
Str convertInserts(const char* text)
{
    std::string out;
    // Example: "%1!s! of %2!d!" becomes "%1$s of %2$d"; p jumps to the closing "!" and the loop
    // steps past it.
    for (const char* p = text; *p; ++p) {
        const char* close =
            p[0] == '%' && std::isdigit(static_cast<unsigned char>(p[1])) && p[2] == '!'
                ? std::strchr(p + 3, '!')
                : nullptr;
        // An empty conversion such as "%1!!", an insert without a closing "!", or a two-digit
        // position such as "%10!s!" is copied unchanged.
        if (close && close > p + 3) {
            out += '%';
            out += p[1];
            out += '$';
            out.append(p + 3, close);
            p = close;
        } else {
            out += *p;
        }
    }
    return Str(out.c_str());
}

// True when text is a format with exactly one integer conversion, so it can take the number.
bool takesOneNumber(const char* text)
{
    int conversions = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '%')
            continue;
        // "%%" is a literal and skipped; a "%" at the end moves p onto the terminator, which is
        // not d, i or u, so the text is refused.
        if (*++p == '%')
            continue;
        // Flags and width are skipped; a precision dot or a length letter such as "l" ends the
        // test with false. Example: "Error %5d" passes, "%s at %d" fails.
        while (*p && std::strchr("-+ #0123456789", *p))
            ++p;
        if (*p != 'd' && *p != 'i' && *p != 'u')
            return false;
        ++conversions;
    }
    return conversions == 1;
}

void copyOut(char* out, const char* text)
{
    // Copies at most 1023 characters and always terminates, cutting a longer text.
    std::strncpy(out, text, outSize - 1);
    out[outSize - 1] = '\0';
}

// MapServerMsgToText without its guard.
int mapServerMessage(unsigned long number, char* out, va_list args);

} // namespace

void getClientMessageText(unsigned long number, Str& out)
{
    // A number without a resource (0) gives an empty text without loading the library.
    int resource = clientTextResource(number);
    try {
        // A std::bad_alloc while loading or copying leaves an empty text, so out-of-memory can
        // still be reported below.
        out = resource ? resourceLibrary.getStringResource(resource) : Str();
    } catch (const std::bad_alloc&) {
        out = "";
    }
    // Only XN_OUT_OF_MEMORY gets the built-in text; other empty results stay empty.
    if (out.isEmpty() && number == XN_OUT_OF_MEMORY)
        out = outOfMemoryText;
}

void getClientMessageText(unsigned long number, const Str& insert, Str& out)
{
    Str text;
    getClientMessageText(number, text);
    const char* p = text.ptr();
    const char* mark = std::strchr(p, '%');
    if (!mark) {
        out = text;
        return;
    }
    Str filled; // insert may be out itself
    // Example: "Cannot open %s." with the insert "a.txt" gives "Cannot open a.txt.".
    filled.appendCharArray(p, static_cast<int>(mark - p));
    filled.append(insert);
    // The insert takes "%" and the character after it; a "%" that ends the text takes itself.
    filled.append(mark[1] ? mark + 2 : mark + 1);
    out = filled;
}

int writeMsgToBuffer(unsigned long number, char* buf, ...)
{
    va_list args;
    va_start(args, buf);
    // Turns MapServerMsgToText's 1 (mapped) into 0 and its 0 into 1.
    int mapped = MapServerMsgToText(number, buf, args);
    va_end(args);
    return mapped ? 0 : 1;
}

int writeMsgToFile(unsigned long, FILE*, ...)
{
    return 0;
}

int MapServerMsgToText(unsigned long number, char* out, va_list args)
{
    // A text that cannot be made for want of memory is not mapped: the caller's fallback holds.
    try {
        return mapServerMessage(number, out, args);
    } catch (const std::bad_alloc&) {
        // out then holds "MSG: " and the number, as in "MSG: 42".
        if (out)
            std::snprintf(out, outSize, "MSG: %lu", number);
        return 0;
    }
}

namespace
{

int mapServerMessage(unsigned long number, char* out, va_list args)
{
    CTrace trace("MapServerMsgToText()", "LE18");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "MapServerMsgToText()");
    if (trace.logs(CTrace::LOG_VARIABLES))
        trace.writeValue("Input error:", number);

    // Without a buffer nothing is written and the number counts as unmapped.
    if (!out)
        return 0;
    ThinLocale locale;
    int mapped = 0;
    Str text = messageCatalog(Str("lurmsg.txt"), ThinLocale::getLocale(), 5010, number);
    if (!text.isEmpty()) {
        Str formatted;
        // A catalogue text that Format cannot honour is shown as it stands.
        copyOut(out, Str::Format(args, formatted, text.ptr()) ? formatted.ptr() : text.ptr());
        mapped = 1;
    } else {
        // Written first, so it stays in out when neither string below can be loaded.
        std::snprintf(out, outSize, "MSG: %lu", number);
        char client[clientTextSize] = "";
        int resource = clientTextResource(number);
        HMODULE module = resourceLibrary.getHandle();
        if (resource && module && LoadString(module, resource, client, sizeof client) > 0) {
            // args is copied so the caller's list is not used up; the client string serves as a
            // printf format for the caller's arguments.
            va_list copy;
            va_copy(copy, args);
            std::vsnprintf(out, outSize, client, copy);
            va_end(copy);
            mapped = 1;
        } else if (module && LoadString(module, genericText, client, sizeof client) > 0 &&
                   takesOneNumber(client)) {
            // The number is the only argument, which is why takesOneNumber must find exactly one
            // integer conversion; mapped stays 0. Example: "no text for number %d" with 42 gives
            // "no text for number 42".
            std::snprintf(out, outSize, client, static_cast<int>(number));
        }
    }
    if (trace.logs(CTrace::LOG_VARIABLES)) {
        trace.writeValue("szMsgText:", out);
        trace.writeValue("bIsMapped:", mapped);
    }
    return mapped;
}

} // namespace

Str messageCatalog(const Str& catalogue, int localeId, int set, unsigned long number)
{
    const char* name = catalogue.ptr();
    if (std::strncmp(name, "kvtmsg", 6) == 0) {
        // Example: set 421 and message 7 give (421 - 420) * 1000 + 7 = 1007.
        unsigned long resource = static_cast<unsigned long>(set - 420) * 1000 + number;
        Str text = loadText(kvtmsgHandle(name), resource);
        // Only kvtmsg texts pass through convertInserts.
        return text.isEmpty() ? text : convertInserts(text.ptr());
    }
    size_t locale = 0;
    // The last matching row wins; an unknown locale code keeps row 0.
    for (size_t i = 0; i < localeCount; ++i) {
        if (localeRows[i].localeId == localeId)
            locale = i;
    }
    for (size_t position = 0; position < cataloguesPerLocale; ++position) {
        const CatalogueRow& row = localeRows[locale].catalogues[position];
        if (std::strcmp(row.name, name) != 0 || row.set != set)
            continue;
        DWORD error = 0;
        HMODULE module = catalogueHandle(locale, position, error);
        // Only a missing file falls back to row 0's library; other load errors give no text, and
        // row 0 is not tried twice.
        if (!module && error == ERROR_MOD_NOT_FOUND && locale != 0)
            module = catalogueHandle(0, position, error);
        return loadText(module, number);
    }
    // A name or set that the locale's row lacks gives an empty text.
    return Str();
}

char* GetWinLocale(char* buf, int bufLen)
{
    // A null or short buffer is returned untouched.
    if (!buf || bufLen < 6)
        return buf;
    char language[16] = "", country[16] = "", id[16] = "";
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVLANGNAME, language, sizeof language);
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVCTRYNAME, country, sizeof country);
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, id, sizeof id);
    std::memset(buf, 0, static_cast<size_t>(bufLen));
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    auto upper = [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    };
    // Example: language "ENU" and country "USA" give "en_US"; an empty name leaves both of its
    // places zero.
    buf[0] = lower(language[0]);
    buf[1] = language[0] ? lower(language[1]) : '\0';
    buf[2] = '_';
    buf[3] = upper(country[0]);
    buf[4] = country[0] ? upper(country[1]) : '\0';
    size_t idLength = std::strlen(id);
    // id is the language identifier as text, such as "0411"; only its last two characters are
    // compared.
    if (idLength >= 2 && std::strcmp(id + idLength - 2, "11") == 0)
        buf[1] = 'a'; // Japanese: "JPN" reads "ja"
    return buf;
}
