#pragma once

class LPDProtocol;
class Str;
class TCPSocket;
class ThinBinding;

// A short-lived request connection of its own for the binding's probes: it serves only output
// and error messages. It owns its socket, so it is not copied.
class ThinClient
{
public:
    // rc: 0, or 452 (not an active TCP binding, or no connection), 450 (host unknown),
    // 314 (no socket), 70 (no memory).
    ThinClient(int& rc, ThinBinding& binding);
    ThinClient(const ThinClient&) = delete;
    ThinClient& operator=(const ThinClient&) = delete;
    ~ThinClient();

    int initSocket(ThinBinding& binding);
    // Sends one request text as a control file; 0 or 452.
    int sendCommand(char* text, long length);
    // One message: 0 at the end, 1 or 2 with its text in out or error, -1 for anything else.
    int waitForResponse(Str& out, Str& error);
    // Every message up to the end; 1 when error text arrived.
    int getResponse(Str& out, Str& error);
    int sendBuffer(char* data, long length);

private:
    TCPSocket* socket;
    LPDProtocol* protocol;
};
