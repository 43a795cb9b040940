/*
 * Runs one client connection of the simulator over the LPD protocol. It takes a request (command
 * frame, control file, final acknowledgement) or plays a connect fault in its place. It sends
 * replies as write-out and write-error messages no longer than maxDataLength, ended by four zero
 * bytes. It asks for files and records their uploads. Every step is logged to the recorder under
 * the connection number, and any failure goes through check, which closes the socket.
 */
#include "ServerSession.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "LPDProtocol.h"
#include "ServerObjects.h"
#include "SimRecorder.h"
#include "Socket.h"

namespace
{

// Reads four bytes most significant first as a signed 32-bit value, so a set top bit gives a
// negative length; 00 00 01 00 gives 256.
long bigEndian(const unsigned char* bytes)
{
    return static_cast<long>(static_cast<int>((unsigned(bytes[0]) << 24) |
                                              (unsigned(bytes[1]) << 16) |
                                              (unsigned(bytes[2]) << 8) | unsigned(bytes[3])));
}

// Two lowercase digits, high nibble first: 0x2a gives "2a".
std::string hexByte(unsigned char c)
{
    static const char digits[] = "0123456789abcdef";
    return {digits[c >> 4], digits[c & 15]};
}

} // namespace

ServerSession::ServerSession(Socket& socket, LPDProtocol& protocol, SimRecorder& recorder,
                             int connection, std::vector<long>* blockTotals)
    : socket(socket), protocol(protocol), recorder(recorder), number(connection),
      blockTotals(blockTotals)
{
}

// Shaped as a callback with an untyped context, which must point to a std::vector<long>; appends
// the running total and always answers 1.
unsigned char ServerSession::noteBlock(void* blockTotals, int total)
{
    static_cast<std::vector<long>*>(blockTotals)->push_back(total);
    return 1;
}

// Zero is success. Any other code logs the step and code, then closes the connection; the false
// result lets callers return it directly. Failures found here rather than by the protocol are
// passed in as 316.
bool ServerSession::check(int rc, const char* step)
{
    if (rc == 0)
        return true;
    recorder.log("failed " + std::to_string(number) + " " + step + " rc=" + std::to_string(rc));
    close();
    return false;
}

// Waits until count bytes are readable without taking them; the frames are sent whole, so this
// only waits for the rest of one frame.
bool ServerSession::peek(unsigned char* bytes, int count)
{
    // At most 10000 tries with 1 ms pauses, so roughly ten seconds; a peek of zero or less (peer
    // gone or error) gives up at once.
    for (int tries = 0; tries < 10000; ++tries) {
        int got = socket.peek(reinterpret_cast<char*>(bytes), count);
        if (got <= 0)
            return false;
        if (got >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Takes the client's next frame and answers it with 0x01.
bool ServerSession::refuseFrame(const char* fault)
{
    // Reads up to 64 bytes of the frame, answers with a negative acknowledgement and closes, so
    // the result is always false.
    char frame[64];
    socket.receive(frame, sizeof frame);
    protocol.sendNak();
    recorder.log("fault " + std::to_string(number) + " " + fault);
    close();
    return false;
}

bool ServerSession::receiveRequest(SimRequest& request, ConnectFault fault)
{
    // Set before any fault is played, so even a refused request carries its connection.
    request.connection = number;
    if (fault == ConnectFault::Close) {
        recorder.log("fault " + std::to_string(number) + " close");
        close();
        return false;
    }
    if (fault == ConnectFault::Stall) {
        recorder.log("fault " + std::to_string(number) + " stall");
        stall();
        return false;
    }
    if (fault == ConnectFault::NakJob)
        return refuseFrame("nak-job");
    int command = 0;
    if (!check(protocol.receiveLPDCommand(command), "receive-job"))
        return false;
    // A refused first frame ends the connection: what follows is no request.
    if (command != 0x02)
        return check(316, "receive-job");
    // The control-file frame is refused unread, after the command frame has been accepted.
    if (fault == ConnectFault::NakControl)
        return refuseFrame("nak-control");
    // The control file comes back as bare text, so its length is read beforehand from bytes 1 to 4
    // of the frame header; a length of zero or less leaves the text empty.
    unsigned char header[5];
    if (!peek(header, 5))
        return check(316, "control-file header");
    long length = bigEndian(header + 1);
    char* text = nullptr;
    if (!check(protocol.receiveControlFile(text), "control file"))
        return false;
    request.text.assign(text, length > 0 ? static_cast<size_t>(length) : 0);
    delete[] text;
    if (!check(protocol.receiveAck(), "end of request"))
        return false;
    // Only a text starting "zC" sets the command, from its third byte; otherwise request.command
    // keeps the value it had.
    if (request.text.size() >= 3 && request.text[0] == 'z' && request.text[1] == 'C')
        request.command = static_cast<unsigned char>(request.text[2]);
    std::string record = std::to_string(number) + ".request";
    recorder.writeFile(record, request.text);
    recorder.log("request " + std::to_string(number) +
                 " command=" + std::to_string(request.command) +
                 " length=" + std::to_string(request.text.size()) + " file=" + record);
    return true;
}

bool ServerSession::sendText(int type, const std::string& text)
{
    const std::size_t limit = LPDProtocol::maxDataLength;
    std::size_t at = 0;
    // A do-while, so an empty text still goes out as one zero-length message.
    do {
        std::size_t length = std::min(limit, text.size() - at);
        // When more text remains, the piece is cut just after its last line feed: with a limit of
        // 10, "abc\ndefghijklm" goes as "abc\n" then "defghijklm". A piece without a line feed is
        // cut at the limit.
        if (at + length < text.size()) {
            const std::size_t lineFeed = text.rfind('\n', at + length - 1);
            if (lineFeed != std::string::npos && lineFeed >= at)
                length = lineFeed + 1 - at;
        }
        const char* data = text.data() + at;
        const long size = static_cast<long>(length);
        recorder.log((type == WRITE_OUT ? "out " : "err ") + std::to_string(number) +
                     " length=" + std::to_string(length));
        if (!(type == WRITE_OUT ? check(protocol.sendWriteOut(size, data), "output")
                                : check(protocol.sendWriteError(size, data), "error")))
            return false;
        at += length;
    } while (at < text.size());
    return true;
}

bool ServerSession::sendOutput(const std::string& text)
{
    return sendText(WRITE_OUT, text);
}

bool ServerSession::sendError(const std::string& text)
{
    return sendText(WRITE_ERROR, text);
}

// Packs whole entries into messages up to maxDataLength; an entry longer than that goes alone and
// sendText cuts it. An empty range sends nothing and succeeds.
bool ServerSession::sendEntries(std::vector<std::string>::const_iterator from,
                                std::vector<std::string>::const_iterator to)
{
    std::string message;
    for (auto entry = from; entry != to; ++entry) {
        if (!message.empty() && message.size() + entry->size() > LPDProtocol::maxDataLength) {
            if (!sendOutput(message))
                return false;
            message.clear();
        }
        message += *entry;
    }
    return message.empty() || sendOutput(message);
}

bool ServerSession::sendCommand(const std::string& text)
{
    recorder.log("cmd " + std::to_string(number) + " length=" + std::to_string(text.size()));
    return check(protocol.sendExecuteCommand(static_cast<long>(text.size()), text.data()),
                 "command");
}

bool ServerSession::requestFile(int type, const std::string& name, bool expectUpload)
{
    recorder.log("ask " + std::to_string(number) + " type=" + std::to_string(type) +
                 " name=" + name);
    if (!check(protocol.sendReadFile(name.c_str(), static_cast<LPDMessage_t>(type)),
               "file request"))
        return false;
    // When an upload is expected, the request only succeeds once that upload is received.
    return !expectUpload || receiveUpload();
}

bool ServerSession::receiveUpload()
{
    // Counts uploads on this connection, so each is recorded as "<connection>-<count>.upload".
    ++uploads;
    unsigned char header[5];
    // Peeks only the message type byte: 3 is logged as a whole file, anything else as a block
    // upload.
    if (!peek(header, 1))
        return check(316, "upload");
    std::string record = std::to_string(number) + "-" + std::to_string(uploads) + ".upload";
    if (blockTotals != nullptr)
        blockTotals->clear();
    std::string path = recorder.path(record);
    if (path.empty())
        path = "/dev/null";
    char* name = nullptr;
    char* data = nullptr;
    long length = 0;
    int rc = protocol.receiveDataFile(path.c_str(), name, data, length);
    std::string nameText = name ? name : "";
    // Freed before the result is checked, so a failed receive leaks neither buffer.
    delete[] name;
    delete[] data;
    if (!check(rc, "upload"))
        return false;
    // The sizes of a block upload's blocks, as the client cut them; a run of equal sizes as
    // the size and its count ("4096x2304,77").
    std::string blocks;
    if (header[0] != 3 && blockTotals != nullptr) {
        long before = 0;
        long size = -1;
        long count = 0;
        const auto run = [&] {
            if (count > 0)
                blocks += (blocks.empty() ? " blocks=" : ",") + std::to_string(size) +
                          (count > 1 ? "x" + std::to_string(count) : "");
        };
        // Turns running totals into block sizes and merges equal neighbours: totals 4096, 8192,
        // 8269 give sizes 4096, 4096, 77 and " blocks=4096x2,77".
        for (long total : *blockTotals) {
            if (total - before != size) {
                run();
                size = total - before;
                count = 0;
            }
            ++count;
            before = total;
        }
        run();
    }
    recorder.log("upload " + std::to_string(number) +
                 (header[0] == 3 ? " kind=file" : " kind=blocks") + " name=" + nameText +
                 " length=" + std::to_string(length) + " file=" + record + blocks);
    return true;
}

void ServerSession::sendListing(const std::vector<std::string>& entries, std::size_t pageSize,
                                const std::string& announcement)
{
    // Without pages, all entries are packed together and no announcement is sent.
    if (pageSize == 0) {
        if (sendEntries(entries.begin(), entries.end()))
            sendEnd();
        return;
    }
    if (!sendOutput(announcement))
        return;
    // Each page of pageSize entries is packed on its own, so no message mixes pages; five entries
    // with pageSize 2 go as 2, 2 and 1.
    for (auto page = entries.begin(); page != entries.end();) {
        const auto end =
            page +
            static_cast<long>(std::min(pageSize, static_cast<std::size_t>(entries.end() - page)));
        if (!sendEntries(page, end))
            return;
        page = end;
    }
    sendEnd();
}

bool ServerSession::sendEnd(bool answered)
{
    recorder.log("end " + std::to_string(number));
    // Four zero bytes sent raw end the reply; when answered, the client's acknowledgement is then
    // awaited.
    static const char end[4] = {0, 0, 0, 0};
    if (!sendRaw(std::string(end, 4)))
        return false;
    return !answered || check(protocol.receiveAck(), "end");
}

void ServerSession::sendReply(const xnsim::Reply& reply)
{
    bool sent = true;
    // Output goes before error text, empty parts are skipped, and the end marker follows only when
    // every part was sent.
    if (!reply.out.empty())
        sent = sendOutput(reply.out);
    if (sent && !reply.error.empty())
        sent = sendError(reply.error);
    if (sent)
        sendEnd();
}

bool ServerSession::sendRaw(const std::string& bytes)
{
    size_t sent = 0;
    // socket.send may take only part of the bytes, so the rest is sent again until all are gone.
    while (sent < bytes.size()) {
        int n = socket.send(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n <= 0)
            return check(316, "raw send");
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool ServerSession::readByte()
{
    char c = 0;
    int got = socket.receive(&c, 1);
    // Logs the byte read as two hex digits, or "eof" when none came.
    recorder.log("byte " + std::to_string(number) + " " +
                 (got == 1 ? hexByte(static_cast<unsigned char>(c)) : std::string("eof")));
    return got == 1;
}

bool ServerSession::readFrame()
{
    // Takes whatever one receive returns, up to 64 KiB, and logs only its size.
    char frame[65536];
    int got = socket.receive(frame, sizeof frame);
    recorder.log("frame " + std::to_string(number) + " " +
                 (got > 0 ? std::to_string(got) : std::string("eof")));
    return got > 0;
}

void ServerSession::close()
{
    // The open flag makes repeated calls harmless; the socket is closed just once.
    if (open)
        socket.close();
    open = false;
}

void ServerSession::stall()
{
    char scratch[4096];
    // Discards everything the client sends until it closes the connection or the receive fails.
    while (socket.receive(scratch, sizeof scratch) > 0) {
    }
    recorder.log("gone " + std::to_string(number));
    close();
}
