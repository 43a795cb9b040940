/*
 * Parses and builds server bindings made of a four-letter type and a host:port address, and asks
 * the server small questions through a ThinClient made for each question. isActive, getDceBinding
 * and getInterfaceVersion share ask, and they cache what they learn in serverLocale, dceBinding
 * and interfaceVersion. A failed probe turns an active type into its inactive one, after which
 * isActive answers 0 without connecting. ThinClient connects only for "FSTA", so a "DCEA" probe
 * always fails and the binding turns into "DCEI".
 */
#include "ThinBinding.h"

#include "CTrace.h"
#include "HostNameCache.h"
#include "Socket.h"
#include "ThinClient.h"
#include "ThinLocale.h"
#include "WinSock.h"

#include <cstring>

namespace
{

const char* const bindingTypes[] = {"FSTA", "FSTI", "DCEA", "DCEI"};

// The first address of a resolved name as dotted text; false when it cannot be resolved.
bool dottedAddress(const char* name, Str& dotted)
{
    HostEntry entry;
    // Anything after the first address of the entry is ignored.
    if (gethostbyname_R(name, entry) != 0)
        return false;
    in_addr first;
    std::memcpy(&first, entry.address, 4);
    dotted = winsock::inet_ntoa(first).c_str();
    // The entry is freed only after its bytes have been copied and converted; on the failure path
    // there is nothing to free.
    freehostbyname_R(entry);
    return true;
}

} // namespace

ThinBinding::ThinBinding() : type("Qzul"), serverLocale(0), interfaceVersion(-1) {}

ThinBinding::ThinBinding(const Str& text) : type("Qzul"), serverLocale(0), interfaceVersion(-1)
{
    // Each type is four ASCII letters, so comparing bytes at the start compares symbols.
    for (const char* known : bindingTypes) {
        if (std::strncmp(text.ptr(), known, 4) == 0) {
            // Unknown text, or text shorter than four letters, keeps "Qzul" and an empty address,
            // because strncmp stops at the terminator.
            type = known;
            address = text.ptr() + 4;
            return;
        }
    }
}

ThinBinding::ThinBinding(const Str& host, const Str& port, int active)
    : type(active ? "FSTA" : "FSTI"), address(host), serverLocale(0), interfaceVersion(-1)
{
    address += ":";
    address += port;
}

ThinBinding::ThinBinding(const Str& host, int port, int active)
    : type(active ? "FSTA" : "FSTI"), address(host), serverLocale(0), interfaceVersion(-1)
{
    address += ":";
    address.append(port);
}

ThinBinding ThinBinding::operator=(const ThinBinding& other)
{
    if (this != &other) {
        type = other.type;
        address = other.address;
        dceBinding = other.dceBinding;
        serverLocale = other.serverLocale;
        interfaceVersion = other.interfaceVersion;
    }
    return *this;
}

Str ThinBinding::toString() const
{
    Str text(type);
    text += address;
    return text;
}

Str ThinBinding::getHost() const
{
    Str host;
    // For a TCP type, an address with no ":" gives an empty host; every other type keeps the empty
    // Str made above.
    if ((type == "FSTA" || type == "FSTI") && !address.prefix(host, ':'))
        host = "";
    return host;
}

Str ThinBinding::getPort() const
{
    Str port;
    if ((type == "FSTA" || type == "FSTI") && !address.suffix(port, ':'))
        port = "";
    return port;
}

bool ThinBinding::operator==(const ThinBinding& other) const
{
    return type == other.type && address == other.address;
}

int ThinBinding::getLocale() const
{
    return ThinLocale().getLocale();
}

bool ThinBinding::ask(char command, Str& answer)
{
    // sizeof request is 5, so the terminating NUL is sent as well as the four request bytes.
    char request[5] = {'z', 'C', command, '\n', '\0'};
    int rc = 0;
    int cause = 0;
    bool answered = false;
    {
        ThinClient client(rc, *this);
        // Why no connection was made (refused, timed out) outlives the client's clean-up.
        cause = rc != 0 ? WSAGetLastError() : 0;
        Str error;
        // The answer counts only when the first message is output text (1); an end message, an
        // error message or a failure makes it false.
        answered = rc == 0 && client.sendCommand(request, sizeof request) == 0 &&
                   client.waitForResponse(answer, error) == 1;
    }
    if (cause != 0)
        WSASetLastError(cause);
    return answered;
}

int ThinBinding::isActive(int force)
{
    CTrace trace("int ThinBinding::isActive(int)", "TBND");
    trace.entry();
    if (!(type == "FSTA") && !(type == "DCEA"))
        return 0;
    // Unforced, a locale learnt earlier answers 1 without connecting; a locale of 0 is never
    // cached, so such a server is asked every time.
    if (serverLocale != 0 && !force)
        return 1;
    Str answer;
    if (ask(PROBE_LOCALE, answer)) {
        int locale = 0;
        if (answer.intVal(locale))
            serverLocale = locale;
        // The server counts as active even when its answer is not a number; serverLocale then
        // keeps its old value.
        return 1;
    }
    // After the change the type check above fails, so every later call returns 0 without asking
    // again.
    type = type == "FSTA" ? "FSTI" : "DCEI";
    return 0;
}

int ThinBinding::isMyLocale()
{
    return isActive(0) == 1 && serverLocale == getLocale() ? 1 : 0;
}

int ThinBinding::isLocal()
{
    CTrace trace("int ThinBinding::isLocal()", "TBND");
    trace.entry();
    char name[256];
    Str mine;
    // The local host name is resolved to its first address as dotted text for the comparison.
    if (winsock::gethostname(name, sizeof name) != 0 || !dottedAddress(name, mine))
        return 0;
    Str host = getHost();
    // A host already in dotted form is compared as it is; a name is resolved first and replaced by
    // its dotted form.
    if (!Socket::isIPAddress(host) && !dottedAddress(host.ptr(), host))
        return 0;
    return mine == host ? 1 : 0;
}

Str ThinBinding::getDceBinding()
{
    CTrace trace("Str ThinBinding::getDceBinding()", "TBND");
    trace.entry();
    // Forced, so each call connects once to confirm the server before the cached DCE binding is
    // used.
    if (!isActive(1))
        return Str();
    if (dceBinding.isEmpty()) {
        Str answer;
        if (ask(PROBE_DCE_BINDING, answer))
            answer.stripSyms(Str::BothEnds, ' ');
        // "X" is cached when there is no answer, so a server without a DCE binding is asked only
        // once; callers then get an empty Str.
        dceBinding = answer.isEmpty() ? Str("X") : answer;
    }
    return dceBinding == "X" ? Str() : dceBinding;
}

int ThinBinding::getInterfaceVersion()
{
    CTrace trace("int ThinBinding::getInterfaceVersion()", "TBND");
    trace.entry();
    // -1 stays cached when the question fails or the answer is not a number, so the server is
    // asked again on the next call.
    if (interfaceVersion == -1) {
        Str answer;
        if (ask(PROBE_INTERFACE_VERSION, answer)) {
            answer.stripSyms(Str::BothEnds, ' ');
            int version = -1;
            if (answer.intVal(version))
                interfaceVersion = version;
        }
    }
    return interfaceVersion;
}
