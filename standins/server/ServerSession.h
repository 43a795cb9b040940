// The server side of one request connection: receives the request and sends the server's
// messages with the client library's own LPDProtocol, receives uploads, and offers the faults
// tests need (raw bytes, closing, stalling). Every step is written to the recorder.
#pragma once

#include <string>
#include <vector>

#include "RequestHandler.h"

class LPDProtocol;
class SimRecorder;
class Socket;
namespace xnsim
{
struct Reply;
}

enum class ConnectFault { None, NakJob, NakControl, Close, Stall };

class ServerSession
{
public:
    // blockTotals, when given, is where the protocol's status callback (noteBlock) keeps the
    // running total after each block of an upload, so that the log can show the block sizes.
    ServerSession(Socket& socket, LPDProtocol& protocol, SimRecorder& recorder, int connection,
                  std::vector<long>* blockTotals = nullptr);

    static unsigned char noteBlock(void* blockTotals, int total);

    // The receive-job frame, the control file and the client's closing 0x00.
    bool receiveRequest(SimRequest& request, ConnectFault fault);

    // A text longer than one message may be goes as several, each cut after a line feed where
    // there is one, so that a listing of any size arrives whole.
    bool sendOutput(const std::string& text);
    bool sendError(const std::string& text);
    // The entries of a listing (objects, each whole) as output messages, as many entries in each
    // as it takes; an entry longer than a message is cut as sendOutput cuts. Nothing for none.
    bool sendEntries(std::vector<std::string>::const_iterator from,
                     std::vector<std::string>::const_iterator to);
    // A whole listing and the end message. Paged (a page size above 0): the announcement
    // first, then each page of entries (as sendEntries sends it), so that a client reading one
    // message per call reads one page, or part of one that is too long for a message.
    void sendListing(const std::vector<std::string>& entries, std::size_t pageSize,
                     const std::string& announcement);
    bool sendCommand(const std::string& text);
    // Asks for a file (type 3, 4 or 5) and, when an answer is expected, receives the upload.
    bool requestFile(int type, const std::string& name, bool expectUpload);
    // The end message; answered tells whether the client acknowledges it (a probe's client
    // reads only its answer and goes).
    bool sendEnd(bool answered = true);
    // A whole reply: its output and its error text (each when there is any), then the end;
    // a failed step ends the reply there.
    void sendReply(const xnsim::Reply& reply);
    bool sendRaw(const std::string& bytes);
    // Reads one byte from the client and records it (to see a NAK, for instance).
    bool readByte();
    // Takes what one receive gives, unanswered, and records its size (a frame to refuse or
    // to leave unanswered).
    bool readFrame();
    void close();
    // Says nothing more and waits until the client goes away.
    void stall();

    bool isOpen() const { return open; }
    int connection() const { return number; }

private:
    bool check(int rc, const char* step);
    bool sendText(int type, const std::string& text);
    bool peek(unsigned char* bytes, int count);
    bool refuseFrame(const char* fault);
    bool receiveUpload();

    Socket& socket;
    LPDProtocol& protocol;
    SimRecorder& recorder;
    int number;
    std::vector<long>* blockTotals;
    int uploads = 0;
    bool open = true;
};
