#pragma once

#include <cstdio>
#include <memory>

class CTrace;
class Socket;
struct ReceiveDeadline;

// The server's messages on a request connection; the type leads each message header.
enum LPDMessage_t {
    END_OF_RESPONSE = 0,
    WRITE_OUT = 1,
    WRITE_ERROR = 2,
    READ_FILE = 3,       // a file, its name searched along the search path
    READ_FILE_AS_IS = 4, // a file, its name used unchanged
    READ_NAME = 5,       // the client answers with a file name
    EXECUTE_COMMAND = 6,
};

// Why the last failing exchange failed, for a message that names the cause; every failure is
// still returned as its number.
enum class LPDFailure {
    none,
    timedOut,  // the peer sent nothing, or not all of a frame, within the time-out
    tooSlow,   // the peer sent, but less than 1 KiB in a stretch of the time-out
    closed,    // the peer closed or reset the connection
    malformed, // the peer sent a frame that is not valid (refused with 0x01)
    refused,   // the peer answered a frame with something other than 0x00
    socket,    // the sockets layer failed otherwise
    // the peer asked for a file by a name longer than the caller takes (refused with 0x01)
    nameTooLong,
};

// What a read that ended as too slow had taken: the bytes that arrived, in how many
// milliseconds, against a time-out of how many.
struct LPDSlowRead {
    long bytes = 0;
    long milliseconds = 0;
    long timeoutMilliseconds = 0;
};

// Takes the pieces of a received text as they arrive; false when it failed, after which it is
// handed nothing more (the rest of the text is still received).
using LPDTextSink = bool (*)(void* argument, const char* data, long length);

// Asked after each file block with the bytes sent so far (received so far, on the server side
// of a block upload); 0 stops the upload.
using LPDStatusCallback = unsigned char (*)(void* argument, int bytesSent);

// The frames of one request connection, both directions: the client sends a job with its
// control file and answers the server's messages and file requests; the server side receives
// them and sends the messages. Wire integers are 4 bytes, big-endian. Every frame is answered
// by one byte, 0x00 to accept, 0x01 to refuse. The socket belongs to the caller.
//
// Results: 0 success, 316 protocol or socket failure, 70 out of memory, 140 file not
// accessible, 348 stopped by the status callback.
class LPDProtocol
{
public:
    // Lengths taken from the wire are refused above these: no request, message or block of the
    // system comes near them, and they bound what a broken peer can make us allocate.
    static constexpr long maxDataLength = 64L * 1024 * 1024;
    // The receive area for a file name in a server message (name and terminating NUL).
    static constexpr int nameAreaSize = 8192;
    static constexpr int fileBlockSize = 50000;
    // What one exchange may gather in memory in total: the texts of one reply together, or
    // standard input read whole. The largest replies of the system (a list of 100,000 jobs)
    // stay far below it.
    static constexpr long maxTotalLength = 256L * 1024 * 1024;
    // The most a 4-byte length of the wire carries: a data file's, a text's, a block's.
    static constexpr long maxWireLength = 0x7fffffffL;

    // For code that only needs the callback; it has no buffer and no socket.
    explicit LPDProtocol(LPDStatusCallback callback = nullptr, void* argument = nullptr);
    // status = 0, or 1 when the buffer cannot be allocated (the object must then not be used).
    LPDProtocol(int& status, Socket* socket, LPDStatusCallback callback, void* argument);
    LPDProtocol(const LPDProtocol&) = delete;
    LPDProtocol& operator=(const LPDProtocol&) = delete;
    ~LPDProtocol();

    int sendAck();
    int sendNak();
    int receiveAck();

    // Client side.
    int sendReceiveJob();
    int sendReceiveControlFile(long length, const char* name);
    // A length that does not fit the 4-byte field (2 GiB or more, or negative) gives 140.
    int sendReceiveDataFile(long length, const char* name);
    int sendReceiveDataBlocks(const char* name);
    // Sends data in pieces of at most 1024 bytes; one acknowledgement unless length < 1.
    int sendBuffer(long length, const char* data);
    // Uploads at most fileLength bytes of the file at path, in blocks of 50000 bytes. A file
    // that ends before fileLength gives 140, with fileEndedAt() telling where.
    int sendFile(long fileLength, const char* path);
    // Where the file of the last sendFile ended short of its announced length; -1 when it did not.
    long fileEndedAt() const { return fileEnd; }
    int sendDataBlock(const char* data, long length);
    // Data cut into blocks of blockSize bytes (the last one shorter), sent several frames to a
    // call without waiting for each acknowledgement: the acknowledgements are taken as they
    // arrive, and waited for only while more than a window of blocks is outstanding. The bytes
    // on the wire are those of sendDataBlock for each block in turn; an acknowledgement other
    // than 0x00 is a refusal.
    int sendDataBlocks(const char* data, long size, long blockSize);
    // Waits for the acknowledgements of all blocks sendDataBlocks left outstanding.
    int awaitAcknowledgements();
    // One server message. Types 1, 2, 6: out receives the data length as a 4-byte int; types
    // 3, 4, 5: out receives the name and a NUL, within outSize bytes.
    int receiveMessage(LPDMessage_t& type, char* out, int outSize = nameAreaSize);
    // Receives exactly length bytes into out and acknowledges them (no acknowledgement for 0).
    int receiveBuffer(char* out, long length);
    // The same, the bytes handed to the sink piece by piece as they arrive instead of being
    // gathered: a text of any length takes no more memory than one piece.
    int receiveBuffer(long length, LPDTextSink sink, void* argument);

    // Server side. Blocks handed out are allocated with new[] and freed by the caller.
    int receiveLPDCommand(int& command);
    int receiveControlFile(char*& text);
    int receiveDataFile(const char* path, char*& name, char*& data, long& length);
    int receiveFile(char*& name, char*& data, long& length);
    int receiveFileToDisk(const char* path, char*& name, long& length);
    int receiveDataBlocks(const char* path, char*& name, long& total);
    int sendWriteOut(long length, const char* data);
    int sendWriteError(long length, const char* data);
    int sendWriteFile(long length, const char* data);
    int sendExecuteCommand(long length, const char* command);
    int sendReadFile(const char* name, LPDMessage_t type);

    // Opens a file to upload for reading: a regular file only, opened without blocking (a named
    // pipe would wait for a writer), not inherited by commands the client runs. Null with
    // `notRegular` set for a pipe, device or directory; null alone when it cannot be opened.
    static std::FILE* openUpload(const char* path, bool& notRegular);

    // The cause of the last failure (none after a success of receiveMessage).
    LPDFailure lastFailure() const { return failure; }
    // The facts of the last failure when it was tooSlow.
    const LPDSlowRead& slowRead() const { return slow; }

private:
    int sendByte(CTrace& trace, char byte, const char* failure);
    int sendFrame(CTrace& trace, const char* function);
    // sendBuffer of head (headLength bytes) followed by data, as if they stood in one block.
    int sendJoined(const char* head, long headLength, const char* data, long size);
    // Sends in calls of at most `step` bytes.
    int sendPieces(CTrace& trace, const char* data, long size, long step);
    int sendTextMessage(CTrace& trace, LPDMessage_t type, long length, const char* data,
                        const char* function);
    int sendHeader(CTrace& trace, char command, long length, const char* name,
                   const char* function);
    int growBuffer(int size);
    // maxLength: what the caller can take; content written to disk may use the whole wire range.
    int receiveHeader(CTrace& trace, char*& name, long& length, long maxLength,
                      const char* function);
    // One receive, or a look at what is there, within the deadline.
    int receiveSome(char* into, long count, ReceiveDeadline& deadline, bool peekOnly, int& got);
    // Receives exactly count bytes before the deadline, in as few receives as the network
    // allows; `received` tells how many came before a failure.
    int receiveExactly(char* into, long count, ReceiveDeadline& deadline, long* received = nullptr);
    // Receives at least count and at most `most` bytes before the deadline.
    int receiveAtLeast(char* into, long count, long most, ReceiveDeadline& deadline,
                       long& received);
    // Receives a line up to and including its line feed, never a byte past it; at most
    // `capacity` bytes, a longer line is malformed.
    int receiveLine(char* into, int capacity, int& length, ReceiveDeadline& deadline);
    int receiveFailed(int got);
    int sendFailed();
    int malformed();
    int takeAcknowledgements(CTrace& trace, long keep);

    // The frames of sendDataBlocks laid out for one send; allocated on first use.
    std::unique_ptr<char[]> staging;
    long stagingSize = 0;
    long unacknowledged = 0; // blocks sent by sendDataBlocks and not yet acknowledged
    long fileEnd = -1;       // see fileEndedAt

    int bufferSize;
    int length;
    char ack;
    char nak;
    char* buffer;
    Socket* socket;
    LPDStatusCallback statusCallback;
    void* callbackArgument;
    LPDFailure failure = LPDFailure::none;
    LPDSlowRead slow;
};
