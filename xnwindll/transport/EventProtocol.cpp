/*
 * Encodes the client's requests to the event daemon and decodes the daemon's answers and event
 * frames. sendRequest builds type, two-byte name length, name and a caller's tail in one string
 * and sends it with one call. registerServer and unregisterServer read the status byte (and, for a
 * registration, a three-byte answer) under one ReceiveDeadline. receiveEvent reads a short or long
 * header, bounds the length, allocates the whole frame, reads its body and hands it to
 * readEventList, which joins continued pieces into whole texts.
 */
#include "EventProtocol.h"

#include "CTrace.h"
#include "ReceiveDeadline.h"
#include "Socket.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace
{

const int shortHeader = 3;
const int longHeader = 7;
// When the two-byte length equals this mark, a four-byte length follows, making the header seven
// bytes instead of three.
const unsigned LongFrameMark = 0x8000;
const unsigned ContinuedEntry = 0x8000;
const int continuedPiece = 32767;

// Big-endian: the bytes 0x01 0x02 give 258.
unsigned get16(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return (unsigned(b[0]) << 8) | b[1];
}

std::uint32_t get32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           std::uint32_t(b[3]);
}

// Appends the high byte first, matching get16.
void put16(std::string& out, unsigned v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

// Receives exactly n bytes before the deadline; false when the peer closes, a receive fails,
// or the peer falls silent or drips first.
bool receiveAll(Socket* socket, char* into, long n, ReceiveDeadline& deadline)
{
    // Partial receives are added up until n bytes are in; with n zero the loop does not run and
    // the result is true.
    for (long got = 0; got < n;) {
        bool tooSlow = false;
        const int rc = deadline.receive(*socket, into + got, n - got, false, tooSlow);
        if (rc < 1 || tooSlow)
            return false;
        got += rc;
    }
    return true;
}

} // namespace

// Only the register and unregister types are sent by the methods shown; rc is always 0.
EventProtocol::EventProtocol(int& rc)
    : registerType(5), unregisterType(6), type7(7), type8(8), type9(9)
{
    rc = 0;
}

int EventProtocol::sendRequest(Socket* socket, char type, const Str& name, const char* tail,
                               int tailLength)
{
    CTrace trace("int EventProtocol::sendRequest(Socket*, char, const Str&, const char*, int)",
                 "TCEC");
    // The name's length travels in two bytes; a longer name cannot be said.
    if (name.numBytes() > 0xFFFF) {
        trace.writeError("server name too long for the event channel, length=",
                   static_cast<long>(name.numBytes()));
        return -1;
    }
    // The whole request is built first so that it goes out in a single send.
    std::string request;
    try {
        request += type;
        put16(request, static_cast<unsigned>(name.numBytes()));
        request.append(name.ptr(), static_cast<std::size_t>(name.numBytes()));
        request.append(tail, static_cast<std::size_t>(tailLength));
    } catch (const std::bad_alloc&) {
        trace.writeError("out of memory in EventProtocol::sendRequest()");
        return -1;
    }
    trace.sent(request.data(), static_cast<long>(request.size()));
    const int rc = socket->send(request.data(), static_cast<int>(request.size()));
    // A send that takes fewer bytes than the request is treated like a failed one.
    if (rc != static_cast<int>(request.size())) {
        trace.writeError("socket->send() in EventProtocol::sendRequest() failed, rc=", rc);
        return -1;
    }
    return 0;
}

int EventProtocol::registerServer(Socket* socket, const Str& name, int flag, unsigned short& port)
{
    CTrace trace("int EventProtocol::registerServer(Socket*, const Str&, int, unsigned short&)",
                 "TCEC");
    trace.entry();
    // The flag becomes exactly 0 or 1, and the port goes high byte first: port 5001 (0x1389) is
    // sent as 0x13 0x89.
    const char tail[3] = {static_cast<char>(flag ? 1 : 0), static_cast<char>(port >> 8),
                          static_cast<char>(port & 0xFF)};
    if (sendRequest(socket, registerType, name, tail, 3) != 0)
        return -1;
    // One deadline covers both the status byte and the answer behind it.
    ReceiveDeadline deadline;
    // A refusal ends the exchange here; no answer bytes are read.
    if (readStatus(socket, deadline) != 0)
        return 1;
    char answer[3];
    if (!receiveAll(socket, answer, 3, deadline)) {
        trace.writeError("registration answer cut short in EventProtocol::registerServer()");
        // A cut-short answer is refused to the daemon but still reported to the caller as 1.
        sendNak(socket);
        return 1;
    }
    // The first answer byte is not used; the port is in the last two.
    port = static_cast<unsigned short>(get16(answer + 1));
    sendAck(socket);
    return 0;
}

int EventProtocol::unregisterServer(Socket* socket, const Str& name, unsigned short port)
{
    CTrace trace("int EventProtocol::unregisterServer(Socket*, const Str&, unsigned short)",
                 "TCEC");
    trace.entry();
    const char tail[2] = {static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)};
    if (sendRequest(socket, unregisterType, name, tail, 2) != 0)
        return -1;
    ReceiveDeadline deadline;
    return readStatus(socket, deadline);
}

int EventProtocol::receiveEvent(Socket* socket, SimpleList<Str>& out)
{
    CTrace trace("int EventProtocol::receiveEvent(Socket*, SimpleList<Str>&)", "TCEC");
    trace.entry();
    char header[longHeader];
    // Waiting for the next frame is what the channel is for, so that wait has no end; once a
    // frame has begun, the rest of it must come before the daemon falls silent.
    const int first = socket->receive(header, shortHeader);
    ReceiveDeadline deadline;
    if (first < 1 || !deadline.arrived(first) ||
        !receiveAll(socket, header + first, shortHeader - first, deadline)) {
        trace.writeError("frame header not received in EventProtocol::receiveEvent()");
        return -1;
    }
    // The length counts the header itself: a short-form frame with length 16 carries 13 body
    // bytes.
    long length = get16(header + 1);
    int headerLength = shortHeader;
    if (length == LongFrameMark) {
        if (!receiveAll(socket, header + shortHeader, 4, deadline)) {
            trace.writeError("long frame length not received in EventProtocol::receiveEvent()");
            return -1;
        }
        length = static_cast<long>(get32(header + shortHeader));
        headerLength = longHeader;
    }
    // A length below the header's own size is refused as well as one above MaxFrameLength.
    if (length < headerLength || length > MaxFrameLength) {
        trace.writeError("frame length refused in EventProtocol::receiveEvent(), length=", length);
        return -1;
    }
    std::unique_ptr<char[]> owned(new (std::nothrow) char[static_cast<std::size_t>(length)]);
    char* frame = owned.get();
    if (frame == nullptr) {
        trace.writeError("out of memory in EventProtocol::receiveEvent(), length=", length);
        return -1;
    }
    // The header is copied in so that readEventList reads offsets from the frame's start, its
    // entries beginning at headerLength.
    std::memcpy(frame, header, static_cast<std::size_t>(headerLength));
    if (!receiveAll(socket, frame + headerLength, length - headerLength, deadline)) {
        trace.writeError("frame body not received in EventProtocol::receiveEvent()");
        return -1;
    }
    trace.received(frame, length);
    return readEventList(out, frame, length, headerLength);
}

int EventProtocol::readEventList(SimpleList<Str>& out, const char* frame, long frameLength,
                                 int headerLength)
{
    CTrace trace("int EventProtocol::readEventList(SimpleList<Str>&, const char*, long, int)",
                 "CEVP");
    Str text;
    bool continued = false;
    long at = headerLength;
    while (at < frameLength) {
        if (frameLength - at < 2) {
            trace.writeError("entry length cut off at the end of the frame, offset=", at);
            return -1;
        }
        const unsigned n = get16(frame + at);
        at += 2;
        // A piece of 32767 bytes followed by an entry of length 5 yields one text of 32772 bytes.
        const long take = n == ContinuedEntry ? continuedPiece : static_cast<long>(n);
        if (take > frameLength - at) {
            trace.writeError("entry runs past the end of the frame, offset=", at);
            return -1;
        }
        // A false result only counts as a failure when bytes were to be added, so an empty entry
        // yields an empty text.
        if (!text.appendCharArray(frame + at, static_cast<int>(take)) && take > 0) {
            trace.writeError("out of memory in EventProtocol::readEventList()");
            return -1;
        }
        at += take;
        continued = n == ContinuedEntry;
        if (!continued) {
            if (out.insert(text) != 0) {
                trace.writeError("out of memory in EventProtocol::readEventList()");
                return -1;
            }
            // The next entry starts a new text.
            text = "";
        }
    }
    // A frame must not end after a continued piece: the text it began would be lost.
    if (continued) {
        trace.writeError("frame ends inside a continued entry");
        return -1;
    }
    return 0;
}

int EventProtocol::sendAck(Socket* socket)
{
    CTrace trace("int EventProtocol::sendAck(Socket*)", "TCEC");
    const char ack = 0x00;
    return socket->send(&ack, 1) == 1 ? 0 : -1;
}

int EventProtocol::sendNak(Socket* socket)
{
    CTrace trace("int EventProtocol::sendNak(Socket*)", "TCEC");
    const char nak = 0x01;
    return socket->send(&nak, 1) == 1 ? 0 : -1;
}

int EventProtocol::readStatus(Socket* socket, ReceiveDeadline& deadline)
{
    CTrace trace("int EventProtocol::readStatus(Socket*)", "TCEC");
    // Any status byte other than 0 counts as a refusal.
    char status = 1;
    if (!receiveAll(socket, &status, 1, deadline)) {
        trace.writeError("no status from the event daemon");
        return 1;
    }
    return status == 0 ? 0 : 1;
}
