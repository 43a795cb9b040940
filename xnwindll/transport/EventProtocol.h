#pragma once

#include "SimpleList.h"
#include "Str.h"

class Socket;
struct ReceiveDeadline;

// The framing of the event channel to the server's event daemon (integers big-endian).
// Registration: type 5, the name's length (2 bytes), the name, a flag byte, the assigned port
// (2 bytes); unregistration: type 6, length, name, port. The daemon answers with a status byte
// and, for an accepted registration, 3 more bytes whose last two are the port it assigns.
// An event frame: a type byte, the frame length (2 bytes, or 0x8000 and then 4 bytes), then
// entries of a 2-byte length and that many bytes; an entry of length 0x8000 is a piece of
// 32767 bytes that the next entry continues.
class EventProtocol
{
public:
    // Frames longer than this are refused before anything is allocated for them.
    static constexpr long MaxFrameLength = 16L * 1024 * 1024;

    explicit EventProtocol(int& rc);

    // 0 with port set to the one the daemon assigned, 1 when refused or its answer is cut
    // short or does not come within the sockets' select time-out (of silence), -1 when the
    // request cannot be sent.
    int registerServer(Socket* socket, const Str& name, int flag, unsigned short& port);
    // 0, 1 when refused (or no answer came in time), -1 when the request cannot be sent.
    int unregisterServer(Socket* socket, const Str& name, unsigned short port);
    // Blocks until one whole frame arrived and puts its entries into out: the wait for a frame
    // to begin has no end, the rest of it comes within the select time-out of silence. -1 when
    // the frame cannot be read (the daemon closed, fell silent or dripped inside it) or its
    // body is malformed.
    int receiveEvent(Socket* socket, SimpleList<Str>& out);

    // The entries of frame from headerLength to frameLength, each a text. -1 when an entry
    // (or its length) runs past the frame, or the frame ends inside a continued entry.
    static int readEventList(SimpleList<Str>& out, const char* frame, long frameLength,
                             int headerLength);

private:
    int sendRequest(Socket* socket, char type, const Str& name, const char* tail, int tailLength);
    int sendAck(Socket* socket);
    int sendNak(Socket* socket);
    // 0 when the daemon accepted, 1 otherwise (also when nothing came before the deadline).
    int readStatus(Socket* socket, ReceiveDeadline& deadline);

    char registerType;
    char unregisterType;
    char type7;
    char type8;
    char type9;
};
