#include "LPDProtocol.h"

#include "CTrace.h"
#include "Socket.h"
#include "TransportTrace.h"
#include "WinSock.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace
{

const int initialBufferSize = 28672;
const int pieceSize = 1024;
const int diskChunk = 32767;
const long maxWireLength = INT32_MAX;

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

// A heap copy of the name that runs from `from` to the line feed or the end of what arrived.
char* copyName(const char* from, int available)
{
    int end = 0;
    while (end < available && from[end] != 0x0A)
        ++end;
    char* name = new (std::nothrow) char[end + 1];
    if (name != nullptr) {
        std::memcpy(name, from, end);
        name[end] = '\0';
    }
    return name;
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
    traceEntry(trace);
    status = 0;
    if (buffer == nullptr) {
        traceError(trace, "Out of memory in LPDProtocol::LPDProtocol()");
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
    traceEntry(trace);
    return sendByte(trace, ack, "socket->send() in LPDProtocol::sendAck() failed, rc=");
}

int LPDProtocol::sendNak()
{
    CTrace trace("int LPDProtocol::sendNak()", "LP05");
    traceEntry(trace);
    return sendByte(trace, nak, "socket->send() in LPDProtocol::sendNak() failed, rc=");
}

int LPDProtocol::sendByte(CTrace& trace, char byte, const char* failure)
{
    const int rc = socket->selectAndSend(&byte, 1);
    if (rc < 1) {
        traceError(trace, failure, rc);
        return 316;
    }
    return 0;
}

int LPDProtocol::receiveAck()
{
    CTrace trace("int LPDProtocol::receiveAck()", "LP06");
    traceEntry(trace);
    char byte = 0;
    const int rc = socket->selectAndReceive(&byte, 1);
    if (rc < 1) {
        traceError(trace, "socket->receive() in LPDProtocol::receiveAck() failed, rc=", rc);
        return 316;
    }
    if (byte != ack) {
        traceError(trace, "Expected 0 in LPDProtocol::receiveAck(), got", byte);
        return 316;
    }
    return 0;
}

// Sends the frame built in the buffer with one send call and waits for its acknowledgement;
// failures are traced under the caller's scope and name the caller.
int LPDProtocol::sendFrame(CTrace& trace, const char* function)
{
    traceSend(trace, buffer, length);
    const int sent = socket->selectAndSend(buffer, length);
    if (sent < 1) {
        traceError(trace, (std::string("socket->send() in ") + function + " failed, rc=").c_str(),
                   sent);
        return 316;
    }
    const int rc = receiveAck();
    if (rc != 0)
        traceError(trace, (std::string("receiveAck() in ") + function + " failed, rc=").c_str(),
                   rc);
    return rc;
}

int LPDProtocol::sendReceiveJob()
{
    CTrace trace("int LPDProtocol::sendReceiveJob()", "LP07");
    traceEntry(trace);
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
        return 316;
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
    traceEntry(trace);
    if (size < 0 || size > maxWireLength) {
        traceError(trace, "Invalid length in LPDProtocol::sendReceiveControlFile(), len=", size);
        return 316;
    }
    return sendHeader(trace, 0x02, size, name, "LPDProtocol::sendReceiveControlFile()");
}

int LPDProtocol::sendReceiveDataFile(long size, const char* name)
{
    CTrace trace("int LPDProtocol::sendReceiveDataFile(long, char*)", "LP09");
    traceEntry(trace);
    // The 4-byte length cannot announce such a file; refuse rather than send a wrapped one.
    if (size < 0 || size > maxWireLength) {
        traceError(trace, "File too large in LPDProtocol::sendReceiveDataFile(), len=", size);
        return 140;
    }
    return sendHeader(trace, 0x03, size, name, "LPDProtocol::sendReceiveDataFile()");
}

int LPDProtocol::sendReceiveDataBlocks(const char* name)
{
    CTrace trace("int LPDProtocol::sendReceiveDataBlocks(char*)", "LP10");
    traceEntry(trace);
    const long nameLength = name != nullptr ? static_cast<long>(std::strlen(name)) : 0;
    if (nameLength + 2 > bufferSize)
        return 316;
    buffer[0] = 0x04;
    if (nameLength > 0)
        std::memcpy(buffer + 1, name, nameLength);
    buffer[1 + nameLength] = 0x0A;
    length = static_cast<int>(2 + nameLength);
    return sendFrame(trace, "LPDProtocol::sendReceiveDataBlocks()");
}

int LPDProtocol::sendBuffer(long size, const char* data)
{
    CTrace trace("int LPDProtocol::sendBuffer(long, char*)", "LP11");
    traceEntry(trace);
    traceSend(trace, data, size);
    long piece = pieceSize;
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
        traceError(trace, "socket->send() in LPDProtocol::sendBuffer() failed bytes=", count);
        return 316;
    }
    if (size < 1)
        return 0;
    return receiveAck();
}

int LPDProtocol::sendFile(long fileLength, const char* path)
{
    CTrace trace("int LPDProtocol::sendFile(long, char*)", "LP24");
    traceEntry(trace);
    if (fileLength > maxWireLength) {
        traceError(trace, "File too large in LPDProtocol::sendFile(), size=", fileLength);
        return 140;
    }
    char* block = new (std::nothrow) char[fileBlockSize];
    if (block == nullptr) {
        traceError(trace, "Out of memory in LPDProtocol::sendFile()");
        return 70;
    }
    std::FILE* file = openFile(path, "rbe");
    if (file == nullptr) {
        traceError(trace, "Unable to open file in LPDProtocol::sendFile(), file=", path);
        delete[] block;
        return 140;
    }
    long total = 0;
    int rc = 0;
    for (;;) {
        // Never more than was announced, even when the file grew meanwhile.
        const long wanted = fileLength - total < fileBlockSize ? fileLength - total : fileBlockSize;
        const long got = wanted > 0 ? static_cast<long>(std::fread(block, 1, wanted, file)) : 0;
        if (got < 1) {
            if (total == fileLength) {
                rc = fileLength < 1 ? 0 : receiveAck();
            } else {
                traceError(trace, "Unable to send all bytes in LPDProtocol::sendFile()", path);
                traceError(trace, " total bytes =", total);
                traceError(trace, " file size   = ", fileLength);
                rc = 140;
            }
            break;
        }
        for (long sent = 0; sent < got && rc == 0;) {
            const int n = socket->selectAndSend(block + sent, static_cast<int>(got - sent));
            if (n < 1) {
                traceError(trace,
                           "socket->send() in LPDProtocol::sendFile() failed, bytes:", got - sent);
                rc = 316;
            }
            sent += n;
        }
        if (rc != 0)
            break;
        total += got;
        if (statusCallback != nullptr &&
            statusCallback(callbackArgument, static_cast<int>(total)) == 0) {
            rc = 348;
            break;
        }
    }
    std::fclose(file);
    delete[] block;
    return rc;
}

int LPDProtocol::growBuffer(int size)
{
    if (size <= bufferSize)
        return 0;
    char* bigger = new (std::nothrow) char[size];
    if (bigger == nullptr)
        return 70;
    delete[] buffer;
    buffer = bigger;
    bufferSize = size;
    return 0;
}

int LPDProtocol::sendDataBlock(const char* data, long size)
{
    CTrace trace("int LPDProtocol::sendDataBlock(char*, long)", "LP23");
    traceEntry(trace);
    if (size < 0 || size > maxWireLength - 5) {
        traceError(trace, "Invalid length in LPDProtocol::sendDataBlock(), len=", size);
        return 316;
    }
    if (growBuffer(static_cast<int>(size + 5)) != 0) {
        traceError(trace, "Out of memory in LPDProtocol::sendDataBlock()");
        return 70;
    }
    putInt(buffer, size);
    buffer[4] = 0x20;
    if (size > 0)
        std::memcpy(buffer + 5, data, size);
    length = static_cast<int>(size + 5);
    return sendBuffer(length, buffer);
}

int LPDProtocol::receiveMessage(LPDMessage_t& type, char* out, int outSize)
{
    CTrace trace("int LPDProtocol::receiveMessage(LPDMessage_t&, char*)", "LP17");
    traceEntry(trace);
    const int got = socket->selectAndReceive(buffer, bufferSize);
    if (got < 1) {
        traceError(trace, "socket->receive() in LPDProtocol::receiveMessage() failed, WSA error=",
                   WSAGetLastError());
        return 316;
    }
    traceReceive(trace, buffer, got);
    // The header must have arrived whole; nothing past what was received is read.
    const char* refusal = nullptr;
    const std::int32_t kind = got >= 4 ? getInt(buffer) : -1;
    if (got < 4) {
        refusal = "Short message header in LPDProtocol::receiveMessage(), bytes=";
    } else if (kind == WRITE_OUT || kind == WRITE_ERROR || kind == EXECUTE_COMMAND) {
        const std::int32_t size = got >= 8 ? getInt(buffer + 4) : -1;
        if (got < 8 || !sane(size) || outSize < 4)
            refusal = "Invalid data length in LPDProtocol::receiveMessage(), bytes=";
        else
            std::memcpy(out, &size, 4);
    } else if (kind == READ_FILE || kind == READ_FILE_AS_IS || kind == READ_NAME) {
        const std::int32_t size = got >= 9 ? getInt(buffer + 4) : -1;
        if (got < 9 || size < 0 || size > got - 9 || size > outSize - 1) {
            refusal = "Invalid name length in LPDProtocol::receiveMessage(), bytes=";
        } else {
            std::memcpy(out, buffer + 9, size);
            out[size] = '\0';
        }
    } else if (kind != END_OF_RESPONSE) {
        refusal = "Invalid msg received in LPDProtocol::receiveMessage(), msg=";
    }
    if (refusal != nullptr) {
        traceError(trace, refusal, kind == -1 ? got : kind);
        sendNak();
        return 316;
    }
    type = static_cast<LPDMessage_t>(kind);
    const int rc = sendAck();
    if (rc != 0) {
        traceError(trace, "sendAck() in LPDProtocol::receiveMessage() failed, rc=", rc);
        return 316;
    }
    return 0;
}

// Receives count bytes into the internal buffer, in as many receives as it takes.
int LPDProtocol::receiveExactly(char* into, int count)
{
    for (int have = 0; have < count;) {
        const int got = socket->selectAndReceive(into + have, count - have);
        if (got < 1)
            return 316;
        have += got;
    }
    return 0;
}

int LPDProtocol::receiveBuffer(char* out, long size)
{
    CTrace trace("int LPDProtocol::receiveBuffer(char*, long)", "LP16");
    traceEntry(trace);
    if (size < 0) {
        traceError(trace, "Negative length in LPDProtocol::receiveBuffer(), len=", size);
        sendNak();
        return 316;
    }
    if (size > bufferSize && bufferSize < pieceSize) {
        const int replacement = static_cast<int>(size < pieceSize ? size : pieceSize);
        char* bigger = new (std::nothrow) char[replacement];
        if (bigger == nullptr) {
            traceError(trace, "Out of memory in LPDProtocol::receiveBuffer()");
            return 70;
        }
        delete[] buffer;
        buffer = bigger;
        bufferSize = replacement;
    }
    for (long position = 0; position < size;) {
        const long left = size - position;
        const int want = static_cast<int>(left < bufferSize ? left : bufferSize);
        const int got = socket->selectAndReceive(buffer, want < pieceSize ? want : pieceSize);
        if (got < 1) {
            traceError(trace,
                       "socket->receive() in LPDProtocol::receiveBuffer() failed, len=", size);
            return 316;
        }
        std::memcpy(out + position, buffer, got);
        position += got;
    }
    // The sender awaits no acknowledgement for empty data.
    if (size == 0)
        return 0;
    return sendAck() == 0 ? 0 : 316;
}

int LPDProtocol::receiveLPDCommand(int& command)
{
    CTrace trace("int LPDProtocol::receiveLPDCommand(int&)", "LP18");
    traceEntry(trace);
    const int got = socket->selectAndReceive(buffer, bufferSize);
    if (got < 1) {
        traceError(trace, "socket->receive() in LPDProtocol::receiveLPDCommand() failed, rc=", got);
        return 316;
    }
    command = static_cast<signed char>(buffer[0]);
    if (command == 0x02)
        return sendAck();
    traceError(trace, "Invalid command received in LPDProtocol::receiveLPDCommand, cmd=", command);
    return sendNak();
}

int LPDProtocol::receiveControlFile(char*& text)
{
    CTrace trace("int LPDProtocol::receiveControlFile(char*&)", "LP19");
    traceEntry(trace);
    text = nullptr;
    const int got = socket->selectAndReceive(buffer, bufferSize);
    if (got < 1) {
        traceError(trace,
                   "socket->receive() in LPDProtocol::receiveControlFile() failed, rc=", got);
        return 316;
    }
    const long size = got >= 5 ? getInt(buffer + 1) : -1;
    if (buffer[0] != 0x02 || !sane(size)) {
        traceError(trace, "Invalid control file header in LPDProtocol::receiveControlFile()");
        sendNak();
        return 316;
    }
    if (sendAck() != 0)
        return 316;
    text = new (std::nothrow) char[size + 1];
    if (text == nullptr) {
        traceError(trace, "Out of memory in LPDProtocol::receiveControlFile()");
        return 70;
    }
    const int rc = receiveBuffer(text, size);
    if (rc != 0) {
        release(text);
        return rc;
    }
    text[size] = '\0';
    return 0;
}

int LPDProtocol::receiveDataFile(const char* path, char*& name, char*& data, long& size)
{
    CTrace trace("int LPDProtocol::receiveDataFile(char*, char*&, char*&, long&)", "LP20");
    traceEntry(trace);
    name = nullptr;
    data = nullptr;
    size = 0;
    char command = 0;
    if (socket->selectAndReceive(&command, 1) < 1)
        return 316;
    int rc;
    if (command == 0x03 && path != nullptr) {
        rc = receiveFileToDisk(path, name, size);
    } else if (command == 0x03) {
        rc = receiveFile(name, data, size);
    } else if (command == 0x04) {
        rc = receiveDataBlocks(path, name, size);
    } else {
        traceError(
            trace,
            "Invalid file transfer requested in LPDProtocol::receiveDataFile(), type=", command);
        sendNak();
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
    const int got = socket->selectAndReceive(buffer, bufferSize);
    if (got < 1)
        return 316;
    size = got >= 5 ? getInt(buffer) : -1;
    if (size < 0 || size > maxLength) {
        traceError(trace, "Invalid file header in", function);
        sendNak();
        return 316;
    }
    if (sendAck() != 0)
        return 316;
    name = copyName(buffer + 5, got - 5);
    if (name == nullptr) {
        traceError(trace, "Out of memory in", function);
        return 70;
    }
    return 0;
}

int LPDProtocol::receiveFile(char*& name, char*& data, long& size)
{
    CTrace trace("int LPDProtocol::receiveFile(char*&, char*&, long&)", "LP21");
    traceEntry(trace);
    int rc = receiveHeader(trace, name, size, maxDataLength, "LPDProtocol::receiveFile()");
    if (rc != 0)
        return rc;
    data = new (std::nothrow) char[size + 1];
    if (data == nullptr) {
        traceError(trace, "Out of memory in LPDProtocol::receiveFile()");
        return 70;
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
    traceEntry(trace);
    if (growBuffer(diskChunk) != 0) {
        traceError(trace, "Out of memory in LPDProtocol::receiveFileToDisk()");
        return 70;
    }
    int rc = receiveHeader(trace, name, size, maxWireLength, "LPDProtocol::receiveFileToDisk()");
    if (rc != 0)
        return rc;
    std::FILE* file = openFile(path, "wbe");
    if (file == nullptr)
        return 140;
    long received = 0;
    while (received < size) {
        const long left = size - received;
        const int got = socket->selectAndReceive(buffer, left < diskChunk ? left : diskChunk);
        if (got < 1)
            break;
        if (std::fwrite(buffer, 1, got, file) != static_cast<size_t>(got))
            break;
        received += got;
    }
    // Written bytes may sit in the stream until the close, whose failure loses them as well.
    const bool closed = std::fclose(file) == 0;
    if (received != size || !closed) {
        traceError(trace, "Unable to receive all bytes in LPDProtocol::receiveFileToDisk()",
                   received);
        sendNak();
        return 316;
    }
    // The sender awaits no acknowledgement for an empty file.
    if (size == 0)
        return 0;
    return sendAck() == 0 ? 0 : 316;
}

int LPDProtocol::receiveDataBlocks(const char* path, char*& name, long& total)
{
    CTrace trace("int LPDProtocol::receiveDataBlocks(char*, char*&, long&)", "LP22");
    traceEntry(trace);
    total = 0;
    const int got = socket->selectAndReceive(buffer, bufferSize);
    if (got < 1)
        return 316;
    if (sendAck() != 0)
        return 316;
    name = copyName(buffer, got);
    if (name == nullptr) {
        traceError(trace, "Out of memory in LPDProtocol::receiveDataBlocks()");
        return 70;
    }
    std::FILE* file = openFile(path, "wbe");
    if (file == nullptr)
        return 140;
    char* block = nullptr;
    long blockSize = 0;
    int rc = 0;
    for (;;) {
        char head[5];
        if (receiveExactly(head, 5) != 0) {
            rc = 316;
            break;
        }
        const long size = getInt(head);
        if (!sane(size)) {
            traceError(trace,
                       "Invalid block length in LPDProtocol::receiveDataBlocks(), len=", size);
            sendNak();
            rc = 316;
            break;
        }
        if (size == 0) {
            // The end block is acknowledged like any other.
            rc = sendAck();
            break;
        }
        if (size > blockSize) {
            char* bigger = new (std::nothrow) char[size];
            if (bigger == nullptr) {
                traceError(trace, "Out of memory in LPDProtocol::receiveDataBlocks()");
                rc = 70;
                break;
            }
            delete[] block;
            block = bigger;
            blockSize = size;
        }
        rc = receiveBuffer(block, size);
        if (rc != 0)
            break;
        if (std::fwrite(block, 1, size, file) != static_cast<size_t>(size)) {
            rc = 140;
            break;
        }
        total += size;
        if (statusCallback != nullptr &&
            statusCallback(callbackArgument, static_cast<int>(total)) == 0) {
            rc = 348;
            break;
        }
    }
    delete[] block;
    // Written blocks may sit in the stream until the close, whose failure loses them as well.
    if (std::fclose(file) != 0 && rc == 0)
        rc = 140;
    return rc;
}

int LPDProtocol::sendTextMessage(CTrace& trace, LPDMessage_t type, long size, const char* data,
                                 const char* function)
{
    if (!sane(size))
        return 316;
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
    traceEntry(trace);
    return sendTextMessage(trace, WRITE_OUT, size, data, "LPDProtocol::sendWriteOut()");
}

int LPDProtocol::sendWriteError(long size, const char* data)
{
    CTrace trace("int LPDProtocol::sendWriteError(long, char*)", "LP13");
    traceEntry(trace);
    return sendTextMessage(trace, WRITE_ERROR, size, data, "LPDProtocol::sendWriteError()");
}

int LPDProtocol::sendWriteFile(long size, const char* data)
{
    CTrace trace("int LPDProtocol::sendWriteFile(long, char*)", "LP14");
    traceEntry(trace);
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
    traceEntry(trace);
    const long nameLength = name != nullptr ? static_cast<long>(std::strlen(name)) : 0;
    if (nameLength + 10 > bufferSize)
        return 316;
    putInt(buffer, type);
    putInt(buffer + 4, nameLength);
    buffer[8] = 0x20;
    if (nameLength > 0)
        std::memcpy(buffer + 9, name, nameLength);
    buffer[9 + nameLength] = 0x0A;
    length = static_cast<int>(10 + nameLength);
    return sendFrame(trace, "LPDProtocol::sendReadFile()");
}
