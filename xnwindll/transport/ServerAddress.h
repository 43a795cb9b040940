// Where the server is, from every source in one place: the binding a caller passes, the
// environment ("XNHOST", "XN_SOCKET") and the registry value "Host Name". Each user reads the
// sources in its own order: the connection set-up the binding, then "XNHOST", then the
// registry, with the default port; the event consumer the binding, then "XN_SOCKET"; the
// command-line program "XNHOST" and "XN_SOCKET" into the binding it passes.
#pragma once

#include "Str.h"
#include "ThinBinding.h"

class ServerAddress
{
public:
    // Host and port text of a TCP binding ("FSTA", "FSTI"); false, leaving both as they were,
    // for any other binding or none.
    static bool ofBinding(const ThinBinding* binding, Str& host, Str& port);
    // The host when the binding named none: "XNHOST" when not empty, else the registry value.
    // When that gives none either, `missing` (when given) says which settings were read and
    // why they gave no host.
    static Str configuredHost(Str* missing = nullptr);
    // The number of a port text: decimal digits only, 1 to 65535; false for anything else.
    static bool portNumber(const Str& text, int& port);
    // False when "XN_SOCKET" is set but holds no port number; setting then names it.
    static bool environmentPortValid(Str& setting);
    // The port text of "XN_SOCKET"; empty when it is unset or empty.
    static Str environmentPort();
    // True when "XNHOST" is set, even to nothing.
    static bool hostInEnvironment();
    // The command-line program's binding: host "XNHOST" (empty when unset) and port
    // "XN_SOCKET" (its decimal value, 0 when not a number) or the default port; active.
    static ThinBinding commandLineBinding();
};
