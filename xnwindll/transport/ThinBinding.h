#pragma once

#include "Str.h"

// Names one server: a four-letter type ("FSTA"/"FSTI" over TCP, active or inactive; "DCEA"/
// "DCEI" for DCE; "Qzul" for text that named no server) and an address of host, ":" and
// port. It also asks the server small questions over short connections of its own: whether
// it is there and its locale, its DCE binding, its interface version. A failed probe makes
// the binding inactive for good.
class ThinBinding
{
public:
    // The port of a server whose port nothing names.
    static constexpr int DEFAULT_PORT = 6874;
    // Request codes of the probes, each sent as a request of its first line alone; the codes
    // of the server operations are XnObject::command_t.
    enum probe_t { PROBE_LOCALE = 25, PROBE_DCE_BINDING = 28, PROBE_INTERFACE_VERSION = 29 };

    ThinBinding();
    explicit ThinBinding(const Str& text);
    ThinBinding(const Str& host, const Str& port, int active);
    ThinBinding(const Str& host, int port, int active);
    ThinBinding(const ThinBinding& other) = default;
    ThinBinding operator=(const ThinBinding& other);
    ~ThinBinding() = default;

    const Str& getType() const { return type; }
    const Str& getBinding() const { return address; }
    Str toString() const;
    operator Str() const { return toString(); }
    // Host and port text of a TCP binding; empty for every other type.
    Str getHost() const;
    Str getPort() const;
    // Type and address; what was learnt from probes is not compared.
    bool operator==(const ThinBinding& other) const;

    // The process's locale code, not the server's.
    int getLocale() const;
    // 1 when the server answered (a known locale answers without asking unless forced).
    int isActive(int force);
    int isMyLocale();
    int isLocal();
    Str getDceBinding();
    int getInterfaceVersion();

private:
    // Sends the request of one command code and returns the server's output text; false when
    // there was no connection or no output message.
    bool ask(char command, Str& answer);

    Str type;
    Str address;
    Str dceBinding;
    int serverLocale;
    int interfaceVersion;
};
