#include "LPDProtocol.h"

#include "CTrace.h"
#include "ReceiveDeadline.h"
#include "Socket.h"
#include "WinSock.h"
#include "XnResult.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const int initialBufferSize = 28672;
// Sends and receives of bulk data go to the socket in large steps: the chunks above
// are units of the exchange, not of the calls that carry it.
const long sendStep = 48 * 1024;
const int diskChunk = 256 * 1024;
// A text handed on as it arrives goes in pieces of up to this size.
const int textPiece = 64 * 1024;
// Data blocks sent without waiting for each acknowledgement go this many frames to a send, and
// at most this many await their acknowledgements at a time.
const long framesPerSend = 64;
const long ackWindow = 1024;

void putInt(char* at, long value)
{
    const auto v = static_cast<std::uint32_t>(value);
    at[0] = static_cast<char>(v >> 24);
    at[1] = static_cast<char>(v >> 16);
    at[2] = static_cast<char>(v >> 8);
    at[3] = static_cast<char>(v);
}

std::int32_t getInt(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::int32_t>((std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                     (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]));
}

// A length from the wire that we may allocate and read.
bool sane(long length)
{
    return length >= 0 && length <= LPDProtocol::maxDataLength;
}

// Files are opened so that commands the client runs do not inherit them.
std::FILE* openFile(const char* path, const char* mode)
{
    return path != nullptr ? std::fopen(path, mode) : nullptr;
}

// A heap copy of count bytes as a terminated text.
char* copyName(const char* from, int count)
{
    char* name = new (std::nothrow) char[count + 1];
    if (name != nullptr) {
        std::memcpy(name, from, count);
        name[count] = '\0';
    }
    return name;
}

bool connectionLost(int error)
{
    return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN ||
           error == WSAENOTCONN;
}

void release(char*& block)
{
    delete[] block;
    block = nullptr;
}

} // namespace

LPDProtocol::LPDProtocol(LPDStatusCallback callback, void* argument)
    : bufferSize(0), length(0), ack(0x00), nak(0x01), buffer(nullptr), socket(nullptr),
      statusCallback(callback), callbackArgument(argument)
{
    CTrace trace("LPDProtocol::LPDProtocol(StatusCallback, void*)", "LP01");
}

LPDProtocol::LPDProtocol(int& status, Socket* s, LPDStatusCallback callback, void* argument)
    : bufferSize(initialBufferSize), length(0), ack(0x00), nak(0x01),
      buffer(new (std::nothrow) char[initialBufferSize]), socket(s), statusCallback(callback),
      callbackArgument(argument)
{
    CTrace trace("LPDProtocol::LPDProtocol(int&, Socket*, StatusCallback, void*)", "LP02");
    trace.entry();
    status = 0;
    if (buffer == nullptr) {
        trace.writeError("Out of memory in LPDProtocol::LPDProtocol()");
        bufferSize = 0;
        status = 1;
    }
}

LPDProtocol::~LPDProtocol()
{
    CTrace trace("LPDProtocol::~LPDProtocol()", "LP03");
    delete[] buffer;
}

int LPDProtocol::sendAck()
{
    CTrace trace("int LPDProtocol::sendAck()", "LP04");
    trace.entry();
    return sendByte(trace, ack, "socket->send() in LPDProtocol::sendAck() failed, rc=");
}

int LPDProtocol::sendNak()
{
    CTrace trace("int LPDProtocol::sendNak()", "LP05");
    trace.entry();
    return sendByte(trace, nak, "socket->send() in LPDProtocol::sendNak() failed, rc=");
}

int LPDProtocol::sendByte(CTrace& trace, char byte, const char* failure)
{
    const int rc = socket->selectAndSend(&byte, 1);
    if (rc < 1) {
        trace.writeError(failure, rc);
        return sendFailed();
    }
    return 0;
}

// Notes why a receive gave got (below 1); the result is 316.
int LPDProtocol::receiveFailed(int got)
{
    const int error = got == 0 ? 0 : WSAGetLastError();
    if (got == 0 || connectionLost(error))
        failure = LPDFailure::closed;
    else if (error == WSAETIMEDOUT)
        failure = LPDFailure::timedOut;
    else
        failure = LPDFailure::socket;
    return XN_PROTOCOL_FAILURE;
}

int LPDProtocol::sendFailed()
{
    const int error = WSAGetLastError();
    failure = connectionLost(error)   ? LPDFailure::closed
              : error == WSAETIMEDOUT ? LPDFailure::timedOut
                                      : LPDFailure::socket;
    return XN_PROTOCOL_FAILURE;
}

// A frame from the peer that is not valid is refused; the result is 316.
int LPDProtocol::malformed()
{
    sendNak();
    failure = LPDFailure::malformed;
    return XN_PROTOCOL_FAILURE;
}

// One receive (or look, with peekOnly) within the deadline, waiting again while the deadline
// allows: 0 with got bytes, or 316 with the cause noted. Bytes that came too slowly are still
// counted in got when they end the read.
int LPDProtocol::receiveSome(char* into, long count, ReceiveDeadline& deadline, bool peekOnly,
                             int& got)
{
    bool tooSlow = false;
    got = deadline.receive(*socket, into, count, peekOnly, tooSlow);
    if (got > 0 && !tooSlow)
        return 0;
    if (got > 0) {
        // A window of the time-out brought too little, and more came after it: the peer drips.
        failure = LPDFailure::tooSlow;
        slow = {deadline.received(), deadline.elapsedMilliseconds(),
                deadline.timeoutMilliseconds()};
        return XN_PROTOCOL_FAILURE;
    }
    const int rc = receiveFailed(got);
    got = 0;
    return rc;
}

int LPDProtocol::receiveExactly(char* into, long count, ReceiveDeadline& deadline, long* received)
{
    long have = 0;
    int rc = 0;
    while (have < count) {
        int got = 0;
        rc = receiveSome(into + have, count - have, deadline, false, got);
        have += got;
        if (rc != 0)
            break;
    }
    if (received != nullptr)
        *received = have;
    return rc;
}

int LPDProtocol::receiveAtLeast(char* into, long count, long most, ReceiveDeadline& deadline,
                                long& received)
{
    received = 0;
    while (received < count) {
        int got = 0;
        const int rc = receiveSome(into + received, most - received, deadline, false, got);
        received += got;
        if (rc != 0)
            return rc;
    }
    return 0;
}

int LPDProtocol::receiveLine(char* into, int capacity, int& size, ReceiveDeadline& deadline)
{
    size = 0;
    while (size < capacity) {
        // Look first, then take what belongs to the line: bytes after its end stay unread.
        int seen = 0;
        if (receiveSome(into + size, capacity - size, deadline, true, seen) != 0)
            return XN_PROTOCOL_FAILURE;
        const void* end = std::memchr(into + size, 0x0A, seen);
        const int take =
            end != nullptr ? static_cast<int>(static_cast<const char*>(end) - (into + size)) + 1
                           : seen;
        if (receiveExactly(into + size, take, deadline) != 0)
            return XN_PROTOCOL_FAILURE;
        size += take;
        if (end != nullptr)
            return 0;
    }
    return malformed();
}

int LPDProtocol::receiveAck()
{
    CTrace trace("int LPDProtocol::receiveAck()", "LP06");
    trace.entry();
    char byte = 0;
    ReceiveDeadline deadline;
    if (receiveExactly(&byte, 1, deadline) != 0) {
        trace.writeError("socket->receive() in LPDProtocol::receiveAck() failed, rc=", -1);
        return XN_PROTOCOL_FAILURE;
    }
    if (byte != ack) {
        trace.writeError("Expected 0 in LPDProtocol::receiveAck(), got", byte);
        failure = LPDFailure::refused;
        return XN_PROTOCOL_FAILURE;
    }
    return 0;
}
// Sends the frame built in the buffer with one send call and waits for its acknowledgement;
// failures are traced under the caller's scope and name the caller.
int LPDProtocol::sendFrame(CTrace& trace, const char* function)
{
    trace.sent(buffer, length);
    const int sent = socket->selectAndSend(buffer, length);
    if (sent < 1) {
        trace.writeError((std::string("socket->send() in ") + function + " failed, rc=").c_str(),
                   sent);
        return sendFailed();
    }
    const int rc = receiveAck();
    if (rc != 0)
        trace.writeError((std::string("receiveAck() in ") + function + " failed, rc=").c_str(),
                   rc);
    return rc;
}

int LPDProtocol::sendReceiveJob()
{
    CTrace trace("int LPDProtocol::sendReceiveJob()", "LP07");
    trace.entry();
    buffer[0] = 0x02;
    buffer[1] = 0x0A;
    length = 2;
    return sendFrame(trace, "LPDProtocol::sendReceiveJob()");
}

// Builds command, 4-byte length, blank, name, line feed and sends it as one frame.
int LPDProtocol::sendHeader(CTrace& trace, char command, long size, const char* name,
                            const char* function)
{
    const long nameLength = name != nullptr ? static_cast<long>(std::strlen(name)) : 0;
    if (nameLength + 7 > bufferSize)
        return XN_PROTOCOL_FAILURE;
    buffer[0] = command;
    putInt(buffer + 1, size);
    buffer[5] = 0x20;
    if (nameLength > 0)
        std::memcpy(buffer + 6, name, nameLength);
    buffer[6 + nameLength] = 0x0A;
    length = static_cast<int>(7 + nameLength);
    return sendFrame(trace, function);
}

int LPDProtocol::sendReceiveControlFile(long size, const char* name)
{
    CTrace trace("int LPDProtocol::sendReceiveControlFile(long, char*)", "LP08");
    trace.entry();
    if (size < 0 || size > maxWireLength) {
        trace.writeError("Invalid length in LPDProtocol::sendReceiveControlFile(), len=", size);
        return XN_PROTOCOL_FAILURE;
    }
    return sendHeader(trace, 0x02, size, name, "LPDProtocol::sendReceiveControlFile()");
}

int LPDProtocol::sendReceiveDataFile(long size, const char* name)
{
    CTrace trace("int LPDProtocol::sendReceiveDataFile(long, char*)", "LP09");
    trace.entry();
    // The 4-byte length cannot announce such a file; refuse rather than send a wrapped one.
    if (size < 0 || size > maxWireLength) {
        trace.writeError("File too large in LPDProtocol::sendReceiveDataFile(), len=", size);
        return XN_FILE_NOT_ACCESSIBLE;
    }
    return sendHeader(trace, 0x03, size, name, "LPDProtocol::sendReceiveDataFile()");
}

int LPDProtocol::sendReceiveDataBlocks(const char* name)
{
    CTrace trace("int LPDProtocol::sendReceiveDataBlocks(char*)", "LP10");
    trace.entry();
    const long nameLength = name != nullptr ? static_cast<long>(std::strlen(name)) : 0;
    if (nameLength + 2 > bufferSize)
        return XN_PROTOCOL_FAILURE;
    buffer[0] = 0x04;
    if (nameLength > 0)
        std::memcpy(buffer + 1, name, nameLength);
    buffer[1 + nameLength] = 0x0A;
    length = static_cast<int>(2 + nameLength);
    return sendFrame(trace, "LPDProtocol::sendReceiveDataBlocks()");
}

int LPDProtocol::sendBuffer(long size, const char* data)
{
    return sendJoined(nullptr, 0, data, size);
}

int LPDProtocol::sendJoined(const char* head, long headLength, const char* data, long size)
{
    CTrace trace("int LPDProtocol::sendBuffer(long, char*)", "LP11");
    trace.entry();
    if (headLength > 0)
        trace.sent(head, headLength);
    trace.sent(data, size);
    int rc = headLength > 0 ? sendPieces(trace, head, headLength, sendStep) : 0;
    if (rc == 0)
        rc = sendPieces(trace, data, size, sendStep);
    if (rc != 0)
        return rc;
    if (headLength + size < 1)
        return 0;
    return receiveAck();
}

int LPDProtocol::sendPieces(CTrace& trace, const char* data, long size, long step)
{
    long piece = step;
    long position = 0;
    long remaining = size;
    while (remaining >= 1) {
        const long count = remaining < piece ? remaining : piece;
        const int sent = socket->selectAndSend(data + position, static_cast<int>(count));
        if (sent > 0) {
            position += sent;
            remaining -= sent;
            continue;
        }
        const int error = WSAGetLastError();
        if (sent == -1 && (error == WSAEMSGSIZE || error == WSAEINVAL) && piece > 0) {
            piece /= 2;
            continue;
        }
        trace.writeError("socket->send() in LPDProtocol::sendBuffer() failed bytes=", count);
        return sendFailed();
    }
    return 0;
}

int LPDProtocol::sendFile(long fileLength, const char* path)
{
    CTrace trace("int LPDProtocol::sendFile(long, char*)", "LP24");
    trace.entry();
    fileEnd = -1;
    if (fileLength > maxWireLength) {
        trace.writeError("File too large in LPDProtocol::sendFile(), size=", fileLength);
        return XN_FILE_NOT_ACCESSIBLE;
    }
    bool notRegular = false;
    std::FILE* file = openUpload(path, notRegular);
    if (file == nullptr) {
        trace.writeError("Unable to open file in LPDProtocol::sendFile(), file=", path);
        return XN_FILE_NOT_ACCESSIBLE;
    }
    // The blocks go out of the file by the kernel, without a copy through this process; each
    // send waits for room by itself, so no wait is asked for before each block.
    const int descriptor = fileno(file);
    socket->limitSendWait();
    long long offset = 0;
    long total = 0;
    int rc = 0;
    // Never more than was announced, even when the file grew meanwhile.
    while (rc == 0 && total < fileLength) {
        const long piece = fileLength - total < fileBlockSize ? fileLength - total : fileBlockSize;
        for (long sent = 0; sent < piece && rc == 0;) {
            const int n = socket->sendFile(descriptor, offset, static_cast<int>(piece - sent));
            if (n == 0) {
                trace.writeError("Unable to send all bytes in LPDProtocol::sendFile()", path);
                trace.writeError(" total bytes =", total + sent);
                trace.writeError(" file size   = ", fileLength);
                fileEnd = total + sent;
                rc = XN_FILE_NOT_ACCESSIBLE;
            } else if (n < 0) {
                trace.writeError("socket->send() in LPDProtocol::sendFile() failed, bytes:",
                                 piece - sent);
                rc = sendFailed();
            } else {
                sent += n;
            }
        }
        if (rc != 0)
            break;
        total += piece;
        if (statusCallback != nullptr &&
            statusCallback(callbackArgument, static_cast<int>(total)) == 0)
            rc = XN_STOPPED_BY_CALLBACK;
    }
    if (rc == 0 && fileLength > 0)
        rc = receiveAck();
    std::fclose(file);
    return rc;
}

std::FILE* LPDProtocol::openUpload(const char* path, bool& notRegular)
{
    notRegular = false;
    if (path == nullptr)
        return nullptr;
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        notRegular = true;
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (file == nullptr)
        ::close(descriptor);
    return file;
}

int LPDProtocol::growBuffer(int size)
{
    if (size <= bufferSize)
        return 0;
    char* bigger = new (std::nothrow) char[size];
    if (bigger == nullptr)
        return XN_OUT_OF_MEMORY;
    delete[] buffer;
    buffer = bigger;
    bufferSize = size;
    return 0;
}

int LPDProtocol::sendDataBlock(const char* data, long size)
{
    CTrace trace("int LPDProtocol::sendDataBlock(char*, long)", "LP23");
    trace.entry();
    if (size < 0 || size > maxWireLength - 5) {
        trace.writeError("Invalid length in LPDProtocol::sendDataBlock(), len=", size);
        return XN_PROTOCOL_FAILURE;
    }
    // A block larger than the buffer goes out behind its head where it stands: the bytes on
    // the wire are the same, without a copy of the block.
    if (size + 5 > bufferSize) {
        char head[5];
        putInt(head, size);
        head[4] = 0x20;
        return sendJoined(head, 5, data, size);
    }
    putInt(buffer, size);
    buffer[4] = 0x20;
    if (size > 0)
        std::memcpy(buffer + 5, data, size);
    length = static_cast<int>(size + 5);
    return sendBuffer(length, buffer);
}

int LPDProtocol::sendDataBlocks(const char* data, long size, long blockSize)
{
    CTrace trace("int LPDProtocol::sendDataBlocks(const char*, long, long)", "LP26");
    trace.entry();
    if (size < 0 || blockSize < 1 || blockSize > maxDataLength) {
        trace.writeError("Invalid length in LPDProtocol::sendDataBlocks(), len=", blockSize);
        return XN_PROTOCOL_FAILURE;
    }
    const long room = framesPerSend * (5 + blockSize);
    if (stagingSize < room) {
        staging.reset(new (std::nothrow) char[room]);
        stagingSize = staging ? room : 0;
        if (!staging) {
            trace.writeError("Out of memory in LPDProtocol::sendDataBlocks()");
            return XN_OUT_OF_MEMORY;
        }
    }
    for (long at = 0; at < size;) {
        long used = 0;
        long frames = 0;
        for (; at < size && frames < framesPerSend; ++frames) {
            const long block = size - at < blockSize ? size - at : blockSize;
            char* frame = staging.get() + used;
            putInt(frame, block);
            frame[4] = 0x20;
            std::memcpy(frame + 5, data + at, static_cast<size_t>(block));
            used += 5 + block;
            at += block;
        }
        trace.sent(staging.get(), used);
        if (int rc = sendPieces(trace, staging.get(), used, sendStep)) {
            unacknowledged = 0;
            return rc;
        }
        unacknowledged += frames;
        if (int rc = takeAcknowledgements(trace, ackWindow))
            return rc;
    }
    return 0;
}

int LPDProtocol::awaitAcknowledgements()
{
    CTrace trace("int LPDProtocol::awaitAcknowledgements()", "LP27");
    trace.entry();
    return takeAcknowledgements(trace, 0);
}

// Takes what acknowledgements have arrived, and waits for more (each within the time-out) while
// more than `keep` blocks are outstanding. Only as many bytes as blocks are outstanding are
// taken: what follows them is the server's next message.
int LPDProtocol::takeAcknowledgements(CTrace& trace, long keep)
{
    char acks[4096];
    while (unacknowledged > 0) {
        const bool wait = unacknowledged > keep;
        const long want = unacknowledged < static_cast<long>(sizeof acks)
                              ? unacknowledged
                              : static_cast<long>(sizeof acks);
        const int got = socket->receiveWithin(acks, static_cast<int>(want),
                                              wait ? ReceiveDeadline().left() : 0);
        if (got < 0 && !wait)
            return 0;
        if (got < 1) {
            trace.writeError("Acknowledgement of a data block not received, outstanding=",
                             unacknowledged);
            unacknowledged = 0;
            return receiveFailed(got);
        }
        for (int i = 0; i < got; ++i) {
            if (acks[i] != ack) {
                trace.writeError("Expected 0 for a data block, got", acks[i]);
                unacknowledged = 0;
                failure = LPDFailure::refused;
                return XN_PROTOCOL_FAILURE;
            }
        }
        unacknowledged -= got;
    }
    return 0;
}

int LPDProtocol::receiveMessage(LPDMessage_t& type, char* out, int outSize)
{
    CTrace trace("int LPDProtocol::receiveMessage(LPDMessage_t&, char*)", "LP17");
    trace.entry();
    failure = LPDFailure::none;
    // Exactly the bytes of the header, whatever segments they come in: the data that follows
    // may arrive with it and belongs to the next receive.
    ReceiveDeadline deadline;
    char head[10];
    long got = 0;
    int rc = receiveExactly(head, 4, deadline, &got);
    const std::int32_t kind = rc == 0 ? getInt(head) : -1;
    const char* refusal = nullptr;
    if (rc == 0 && (kind == WRITE_OUT || kind == WRITE_ERROR || kind == EXECUTE_COMMAND)) {
        rc = receiveExactly(head + 4, 6, deadline, &got);
        const std::int32_t size = rc == 0 ? getInt(head + 4) : -1;
        if (rc == 0 && (!sane(size) || outSize < 4))
            refusal = "Invalid data length in LPDProtocol::receiveMessage(), bytes=";
        else if (rc == 0)
            std::memcpy(out, &size, 4);
        got += 4;
    } else if (rc == 0 && (kind == READ_FILE || kind == READ_FILE_AS_IS || kind == READ_NAME)) {
        rc = receiveExactly(head + 4, 5, deadline, &got);
        const std::int32_t size = rc == 0 ? getInt(head + 4) : -1;
        if (rc == 0 && size < 0) {
            refusal = "Invalid name length in LPDProtocol::receiveMessage(), bytes=";
        } else if (rc == 0 && size > outSize - 1) {
            // A name the peer may send, but longer than the caller takes.
            trace.writeError("Name too long in LPDProtocol::receiveMessage(), bytes=", size);
            sendNak();
            failure = LPDFailure::nameTooLong;
            return XN_PROTOCOL_FAILURE;
        } else if (rc == 0) {
            // The name and its line feed; the line feed's place takes the terminating NUL.
            long name = 0;
            rc = receiveExactly(out, size + 1L, deadline, &name);
            if (rc == 0)
                out[size] = '\0';
            got = 9 + name;
        } else {
            got += 4;
        }
    } else if (rc == 0 && kind != END_OF_RESPONSE) {
        refusal = "Invalid msg received in LPDProtocol::receiveMessage(), msg=";
    } else if (rc == 0) {
        // Nothing follows the end message until it is acknowledged: a byte there is one the
        // client did not wait for, such as an acknowledgement too many during an upload, which
        // shifted the rest of the reply so that part of a message read as its end.
        char next = 0;
        if (socket->receiveWithin(&next, 1, 0, true) > 0)
            refusal = "Bytes after the end message in LPDProtocol::receiveMessage(), msg=";
    }
    if (rc != 0) {
        trace.writeError("socket->receive() in LPDProtocol::receiveMessage() failed, WSA error=",
                   WSAGetLastError());
        // A header cut short is refused; nothing at all is simply a failure.
        if (got > 0) {
            trace.writeError("Short message header in LPDProtocol::receiveMessage(), bytes=",
                       got);
            sendNak();
        }
        return XN_PROTOCOL_FAILURE;
    }
    trace.received(head, kind == WRITE_OUT || kind == WRITE_ERROR || kind == EXECUTE_COMMAND
                                  ? 10
                              : kind >= READ_FILE && kind <= READ_NAME ? 9
                                                                       : 4);
    if (refusal != nullptr) {
        trace.writeError(refusal, kind);
        return malformed();
    }
    type = static_cast<LPDMessage_t>(kind);
    rc = sendAck();
    if (rc != 0) {
        trace.writeError("sendAck() in LPDProtocol::receiveMessage() failed, rc=", rc);
        return XN_PROTOCOL_FAILURE;
    }
    return 0;
}
int LPDProtocol::receiveBuffer(char* out, long size)
{
    CTrace trace("int LPDProtocol::receiveBuffer(char*, long)", "LP16");
    trace.entry();
    if (size < 0) {
        trace.writeError("Negative length in LPDProtocol::receiveBuffer(), len=", size);
        return malformed();
    }
    // The sender awaits no acknowledgement for empty data.
    if (size == 0)
        return 0;
    // Straight into the caller's area, in as few receives as the data arrives in.
    ReceiveDeadline deadline;
    if (receiveExactly(out, size, deadline) != 0) {
        trace.writeError("socket->receive() in LPDProtocol::receiveBuffer() failed, len=", size);
        return XN_PROTOCOL_FAILURE;
    }
    return sendAck() == 0 ? 0 : XN_PROTOCOL_FAILURE;
}
int LPDProtocol::receiveBuffer(long size, LPDTextSink sink, void* argument)
{
    CTrace trace("int LPDProtocol::receiveBuffer(long, LPDTextSink, void*)", "LP16");
    trace.entry();
    if (size < 0) {
        trace.writeError("Negative length in LPDProtocol::receiveBuffer(), len=", size);
        return malformed();
    }
    if (size == 0)
        return 0;
    if (growBuffer(textPiece) != 0) {
        trace.writeError("Out of memory in LPDProtocol::receiveBuffer()");
        return XN_OUT_OF_MEMORY;
    }
    ReceiveDeadline deadline;
    bool taking = true;
    for (long received = 0; received < size;) {
        int got = 0;
        const int rc =
            receiveSome(buffer, std::min<long>(size - received, bufferSize), deadline, false, got);
        if (rc != 0) {
            trace.writeError("socket->receive() in LPDProtocol::receiveBuffer() failed, len=",
                             size);
            return XN_PROTOCOL_FAILURE;
        }
        taking = taking && sink(argument, buffer, got);
        received += got;
    }
    return sendAck() == 0 ? 0 : XN_PROTOCOL_FAILURE;
}

int LPDProtocol::receiveLPDCommand(int& command)
{
    CTrace trace("int LPDProtocol::receiveLPDCommand(int&)", "LP18");
    trace.entry();
    ReceiveDeadline deadline;
    char first = 0;
    if (receiveExactly(&first, 1, deadline) != 0) {
        trace.writeError("socket->receive() in LPDProtocol::receiveLPDCommand() failed, rc=", -1);
        return XN_PROTOCOL_FAILURE;
    }
    command = static_cast<signed char>(first);
    if (command != 0x02) {
        trace.writeError("Invalid command received in LPDProtocol::receiveLPDCommand, cmd=",
                   command);
        return sendNak();
    }
    int size = 0;
    if (receiveLine(buffer, bufferSize, size, deadline) != 0)
        return XN_PROTOCOL_FAILURE;
    return sendAck();
}
int LPDProtocol::receiveControlFile(char*& text)
{
    CTrace trace("int LPDProtocol::receiveControlFile(char*&)", "LP19");
    trace.entry();
    text = nullptr;
    ReceiveDeadline deadline;
    char head[5];
    long got = 0;
    int rc = receiveExactly(head, 1, deadline, &got);
    if (rc == 0 && head[0] != 0x02) {
        trace.writeError("Invalid control file header in LPDProtocol::receiveControlFile()");
        return malformed();
    }
    // A header cut short is refused once something of it arrived (a malformed line already was).
    const bool started = got > 0;
    int size = 0;
    if (rc == 0)
        rc = receiveExactly(head + 1, 4, deadline, &got);
    if (rc == 0)
        rc = receiveLine(buffer, bufferSize, size, deadline);
    if (rc != 0) {
        trace.writeError("socket->receive() in LPDProtocol::receiveControlFile() failed, rc=",
                   rc);
        if (started && failure != LPDFailure::malformed)
            sendNak();
        return XN_PROTOCOL_FAILURE;
    }
    const long length = getInt(head + 1);
    if (!sane(length)) {
        trace.writeError("Invalid control file header in LPDProtocol::receiveControlFile()");
        return malformed();
    }
    if (sendAck() != 0)
        return XN_PROTOCOL_FAILURE;
    text = new (std::nothrow) char[length + 1];
    if (text == nullptr) {
        trace.writeError("Out of memory in LPDProtocol::receiveControlFile()");
        return XN_OUT_OF_MEMORY;
    }
    rc = receiveBuffer(text, length);
    if (rc != 0) {
        release(text);
        return rc;
    }
    text[length] = '\0';
    return 0;
}
int LPDProtocol::receiveDataFile(const char* path, char*& name, char*& data, long& size)
{
    CTrace trace("int LPDProtocol::receiveDataFile(char*, char*&, char*&, long&)", "LP20");
    trace.entry();
    name = nullptr;
    data = nullptr;
    size = 0;
    char command = 0;
    ReceiveDeadline deadline;
    if (receiveExactly(&command, 1, deadline) != 0)
        return XN_PROTOCOL_FAILURE;
    int rc;
    if (command == 0x03 && path != nullptr) {
        rc = receiveFileToDisk(path, name, size);
    } else if (command == 0x03) {
        rc = receiveFile(name, data, size);
    } else if (command == 0x04) {
        rc = receiveDataBlocks(path, name, size);
    } else {
        trace.writeError(
            "Invalid file transfer requested in LPDProtocol::receiveDataFile(), type=", command);
        malformed();
        rc = 1;
    }
    if (rc != 0) {
        release(name);
        release(data);
        size = 0;
    }
    return rc;
}

// Receives the rest of a data-file header (length, blank, name, line feed) in one receive,
// checks it, acknowledges it and hands out the name.
int LPDProtocol::receiveHeader(CTrace& trace, char*& name, long& size, long maxLength,
                               const char* function)
{
    ReceiveDeadline deadline;
    char head[4];
    long got = 0;
    int lineSize = 0;
    int rc = receiveExactly(head, 4, deadline, &got);
    if (rc == 0)
        rc = receiveLine(buffer, bufferSize, lineSize, deadline);
    if (rc != 0) {
        if (got > 0 && failure != LPDFailure::malformed)
            sendNak();
        return XN_PROTOCOL_FAILURE;
    }
    size = getInt(head);
    if (size < 0 || size > maxLength) {
        trace.writeError("Invalid file header in", function);
        return malformed();
    }
    if (sendAck() != 0)
        return XN_PROTOCOL_FAILURE;
    // A blank, the name, the line feed.
    const int skip = lineSize > 1 ? 1 : 0;
    name = copyName(buffer + skip, lineSize - skip - 1);
    if (name == nullptr) {
        trace.writeError("Out of memory in", function);
        return XN_OUT_OF_MEMORY;
    }
    return 0;
}
int LPDProtocol::receiveFile(char*& name, char*& data, long& size)
{
    CTrace trace("int LPDProtocol::receiveFile(char*&, char*&, long&)", "LP21");
    trace.entry();
    int rc = receiveHeader(trace, name, size, maxDataLength, "LPDProtocol::receiveFile()");
    if (rc != 0)
        return rc;
    data = new (std::nothrow) char[size + 1];
    if (data == nullptr) {
        trace.writeError("Out of memory in LPDProtocol::receiveFile()");
        return XN_OUT_OF_MEMORY;
    }
    data[0] = '\0';
    if (size < 1)
        return 0;
    rc = receiveBuffer(data, size);
    if (rc == 0)
        data[size] = '\0';
    return rc;
}

int LPDProtocol::receiveFileToDisk(const char* path, char*& name, long& size)
{
    CTrace trace("int LPDProtocol::receiveFileToDisk(char*, char*&, long&)", "LP25");
    trace.entry();
    if (growBuffer(diskChunk) != 0) {
        trace.writeError("Out of memory in LPDProtocol::receiveFileToDisk()");
        return XN_OUT_OF_MEMORY;
    }
    int rc = receiveHeader(trace, name, size, maxWireLength, "LPDProtocol::receiveFileToDisk()");
    if (rc != 0)
        return rc;
    std::FILE* file = openFile(path, "wbe");
    if (file == nullptr)
        return XN_FILE_NOT_ACCESSIBLE;
    // Each chunk is written as it stands; the stream's small buffer would only split it.
    std::setvbuf(file, nullptr, _IONBF, 0);
    long received = 0;
    // The content is one message: the time-out runs from the last bytes that came.
    ReceiveDeadline deadline;
    while (received < size) {
        const long left = size - received;
        long got = 0;
        const int rc = receiveExactly(buffer, left < diskChunk ? left : diskChunk, deadline, &got);
        if (got > 0 && std::fwrite(buffer, 1, got, file) != static_cast<size_t>(got))
            break;
        received += got;
        if (rc != 0)
            break;
    }
    // Written bytes may sit in the stream until the close, whose failure loses them as well.
    const bool closed = std::fclose(file) == 0;
    if (received != size || !closed) {
        trace.writeError("Unable to receive all bytes in LPDProtocol::receiveFileToDisk()",
                   received);
        sendNak();
        return XN_PROTOCOL_FAILURE;
    }
    // The sender awaits no acknowledgement for an empty file.
    if (size == 0)
        return 0;
    return sendAck() == 0 ? 0 : XN_PROTOCOL_FAILURE;
}

int LPDProtocol::receiveDataBlocks(const char* path, char*& name, long& total)
{
    CTrace trace("int LPDProtocol::receiveDataBlocks(char*, char*&, long&)", "LP22");
    trace.entry();
    total = 0;
    int lineSize = 0;
    ReceiveDeadline header;
    if (receiveLine(buffer, bufferSize, lineSize, header) != 0)
        return XN_PROTOCOL_FAILURE;
    if (sendAck() != 0)
        return XN_PROTOCOL_FAILURE;
    name = copyName(buffer, lineSize - 1);
    if (name == nullptr) {
        trace.writeError("Out of memory in LPDProtocol::receiveDataBlocks()");
        return XN_OUT_OF_MEMORY;
    }
    if (growBuffer(diskChunk + 5) != 0) {
        trace.writeError("Out of memory in LPDProtocol::receiveDataBlocks()");
        return XN_OUT_OF_MEMORY;
    }
    std::FILE* file = openFile(path, "wbe");
    if (file == nullptr)
        return XN_FILE_NOT_ACCESSIBLE;
    // Small blocks reach the disk in large writes.
    std::setvbuf(file, nullptr, _IOFBF, diskChunk);
    // Acknowledgements owed go out together, at the latest when the next block is not there
    // yet: a client that waits for each gets it as soon as it would otherwise wait, one that
    // sends ahead does not get a segment per block. The bytes are those of one at a time.
    static const char owedAcks[64] = {};
    long owed = 0;
    const auto payOwed = [&]() -> int {
        if (owed == 0)
            return 0;
        const long count = owed;
        owed = 0;
        return sendPieces(trace, owedAcks, count, count);
    };
    int rc = 0;
    // The head of the next block, or its start, as it came behind the last one.
    char head[5];
    long have = 0;
    for (;;) {
        if (owed > 0 && have < 5) {
            const int got = socket->receiveWithin(head + have, static_cast<int>(5 - have), 0);
            have += got > 0 ? got : 0;
        }
        if (owed > 0 && (have < 5 || owed == static_cast<long>(sizeof owedAcks)) &&
            payOwed() != 0) {
            rc = XN_PROTOCOL_FAILURE;
            break;
        }
        ReceiveDeadline next;
        if (have < 5 && receiveExactly(head + have, 5 - have, next) != 0) {
            rc = XN_PROTOCOL_FAILURE;
            break;
        }
        have = 0;
        const long size = getInt(head);
        if (!sane(size)) {
            trace.writeError("Invalid block length in LPDProtocol::receiveDataBlocks(), len=",
                             size);
            rc = payOwed() != 0 ? XN_PROTOCOL_FAILURE : malformed();
            break;
        }
        if (size == 0) {
            // The end block is acknowledged like any other.
            ++owed;
            rc = payOwed() != 0 ? XN_PROTOCOL_FAILURE : 0;
            break;
        }
        // A block goes to the file in chunks as it arrives, the time-out running from the last
        // bytes that came; it is acknowledged once it is all there, even when the file failed it.
        ReceiveDeadline deadline;
        bool written = true;
        for (long received = 0; received < size && rc == 0;) {
            const long chunk = size - received < diskChunk ? size - received : diskChunk;
            // The last chunk's receive may bring the next head with it (a frame follows every
            // block, the end block among them), never a byte beyond that head.
            const bool last = received + chunk == size;
            if (receiveAtLeast(buffer, chunk, last ? chunk + 5 : chunk, deadline, have) != 0) {
                trace.writeError("socket->receive() in LPDProtocol::receiveDataBlocks() failed, "
                                 "len=",
                                 size);
                rc = XN_PROTOCOL_FAILURE;
            }
            if (rc == 0 && have > chunk) {
                std::memcpy(head, buffer + chunk, static_cast<size_t>(have - chunk));
                have -= chunk;
            } else {
                have = 0;
            }
            written = written && rc == 0 &&
                      std::fwrite(buffer, 1, chunk, file) == static_cast<size_t>(chunk);
            received += chunk;
        }
        if (rc == 0)
            ++owed;
        if (rc == 0 && !written)
            rc = XN_FILE_NOT_ACCESSIBLE;
        if (rc == 0) {
            total += size;
            if (statusCallback != nullptr &&
                statusCallback(callbackArgument, static_cast<int>(total)) == 0)
                rc = XN_STOPPED_BY_CALLBACK;
        }
        if (rc != 0) {
            if (payOwed() != 0 && rc != XN_PROTOCOL_FAILURE)
                rc = XN_PROTOCOL_FAILURE;
            break;
        }
    }
    // Written blocks may sit in the stream until the close, whose failure loses them as well.
    if (std::fclose(file) != 0 && rc == 0)
        rc = XN_FILE_NOT_ACCESSIBLE;
    return rc;
}

int LPDProtocol::sendTextMessage(CTrace& trace, LPDMessage_t type, long size, const char* data,
                                 const char* function)
{
    if (!sane(size))
        return XN_PROTOCOL_FAILURE;
    putInt(buffer, type);
    putInt(buffer + 4, size);
    buffer[8] = 0x0A;
    buffer[9] = 0x00;
    length = 10;
    const int rc = sendFrame(trace, function);
    if (rc != 0)
        return rc;
    return sendBuffer(size, data);
}

int LPDProtocol::sendWriteOut(long size, const char* data)
{
    CTrace trace("int LPDProtocol::sendWriteOut(long, char*)", "LP12");
    trace.entry();
    return sendTextMessage(trace, WRITE_OUT, size, data, "LPDProtocol::sendWriteOut()");
}

int LPDProtocol::sendWriteError(long size, const char* data)
{
    CTrace trace("int LPDProtocol::sendWriteError(long, char*)", "LP13");
    trace.entry();
    return sendTextMessage(trace, WRITE_ERROR, size, data, "LPDProtocol::sendWriteError()");
}

int LPDProtocol::sendWriteFile(long size, const char* data)
{
    CTrace trace("int LPDProtocol::sendWriteFile(long, char*)", "LP14");
    trace.entry();
    return sendTextMessage(trace, WRITE_ERROR, size, data, "LPDProtocol::sendWriteFile()");
}

int LPDProtocol::sendExecuteCommand(long size, const char* command)
{
    // The only operation without a scope of its own: failures are traced without one.
    CTrace trace(nullptr, nullptr);
    return sendTextMessage(trace, EXECUTE_COMMAND, size, command,
                           "LPDProtocol::sendExecuteCommand()");
}

int LPDProtocol::sendReadFile(const char* name, LPDMessage_t type)
{
    CTrace trace("int LPDProtocol::sendReadFile(char*, LPDMessage_t)", "LP15");
    trace.entry();
    const long nameLength = name != nullptr ? static_cast<long>(std::strlen(name)) : 0;
    if (nameLength + 10 > bufferSize)
        return XN_PROTOCOL_FAILURE;
    putInt(buffer, type);
    putInt(buffer + 4, nameLength);
    buffer[8] = 0x20;
    if (nameLength > 0)
        std::memcpy(buffer + 9, name, nameLength);
    buffer[9 + nameLength] = 0x0A;
    length = static_cast<int>(10 + nameLength);
    return sendFrame(trace, "LPDProtocol::sendReadFile()");
}
