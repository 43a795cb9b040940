// One client connection to the server for one request: set-up (host and port from the binding,
// "XNHOST" or the registry, as ServerAddress reads them; connect; DCE impersonation context),
// the request, and the loop that serves the server's messages: texts, commands to run and
// requests for files, which are uploaded from disk, from standard input or from blocks the
// caller supplies.
#pragma once

#include "LPDProtocol.h"
#include "Str.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

class CTrace;
class CallbackData;
class HostAddress;
class TCPSocket;
class ThinBinding;

enum FileTransferType_t {
    WHOLE_FILES = 0, // requested files are read from disk and sent whole
    BLOCK = 1,       // the caller supplies the content as data blocks (sendBuffer)
    STDIN = 2        // standard input is sent as data blocks
};

// The caller's progress callback: a result above 0 stops the connection.
typedef int (*XnProgressCallback)(void* argument);

class XnClient
{
public:
    XnClient(int& rc, Str& message, ThinBinding* binding, XnProgressCallback callback,
             void* argument, CallbackData* data);
    ~XnClient();
    // One socket and one protocol per connection: a copy would close the socket twice.
    XnClient(const XnClient&) = delete;
    XnClient& operator=(const XnClient&) = delete;

    int initSocket(Str& message, ThinBinding* binding);
    unsigned char isLocalServer() const { return is_local_server; }
    void GetImportableContext(Str& out) const;
    void GetDceId(Str& out);
    static void GetLocalePort(const Str& locale, Str& port);
    int unlinkFile(char* name, Str& message);

    int sendCommand(char* text, long length, Str& message);
    int waitForResponse(Str& out, Str& error);
    // The same with the texts exactly as the server sent them, NUL bytes included.
    int waitForResponse(std::string& out, std::string& error);
    // Serves the messages of one reply until its end: 0, 1 when the server sent error text or
    // the reply failed (its text in error), 348 when the progress callback stopped an upload.
    int getResponse(Str& out, Str& error);
    // Output text (type 1) goes to the sink piece by piece as it arrives instead of into the
    // caller's text, which stays empty: a reply of any length takes no more memory than a
    // piece. Null gathers it again.
    void setOutputSink(LPDTextSink sink, void* argument);
    // Whether the end message of the reply has arrived.
    bool replyEnded() const { return ended; }
    // Whether the server asked for the file of this name (a request of type 3, 4 or 5 named it,
    // or named the same file by another path) on this connection.
    bool fileRequested(const Str& name) const;
    int sendBuffer(char* data, long length, Str& message);
    void setFileTransferType(FileTransferType_t type);

    int readFile(const Str& name, LPDMessage_t type, Str& path, char*& data, long& length,
                 Str& message);
    int readStdin(char*& data, long& length, Str& message);
    // Reads standard input to its end into an unnamed temporary file, which then stands in its
    // place: an upload of it later waits on no slow producer, so no server's time-out runs out
    // while it does. 0, or the result with its message; nothing of the input is then sent.
    static int spoolStdin(Str& message);
    int getFilePath(const Str& name, Str& path);
    int getFileName(const Str& name, Str& out);
    static int prependCWD(const Str& name, Str& out);

    static unsigned char LowerLayerNotifyCallback(void* connection, int bytes);
    int stateChange(int state);
    int advanceToNextFile(int fileLength);

    // 1 until the DCE glue library was once found missing; then no connection tries it again.
    static inline int dcedllexists = 1;

private:
    // The steps of initSocket.
    int resolveServer(CTrace& trace, const ThinBinding* binding, Str& host, HostAddress& address,
                      Str& message);
    int connectServer(CTrace& trace, const HostAddress& address, Str& message);
    void importDceContext(CTrace& trace, const Str& host);
    int askCallback();
    // Serves one message; a text of types 1, 2 and 6 is left in the text area (output text
    // goes to the output sink when one is set). A message that takes the reply past its bound
    // (ReplyLimit::bytes) fails.
    int serveMessage(CTrace& trace, Str& error);
    int serveText(CTrace& trace, int type, const char* header, Str& error);
    // Counts a message of `bytes` (header and text), or what an upload sends, into the reply;
    // false, with the failure in error and the connection ended, when it would take the reply
    // past its bound.
    bool withinReplyBound(CTrace& trace, std::uint64_t bytes, Str& error);
    // The text for a failed exchange: what went wrong, with which server (that of 70 when
    // memory runs out while it is built).
    void exchangeFailure(Str& text);
    void buildExchangeFailure(Str& text);
    void endConnection();
    int serveFile(CTrace& trace, int type, const Str& name, Str& error);
    int serveFileName(CTrace& trace, const Str& name, Str& error);
    int uploadStdin(CTrace& trace, const Str& name, Str& error);
    // A file of `length` bytes, more than a data file's length can say, sent in data blocks
    // under its path: the request's type, or the result of the failure.
    int uploadLongFile(CTrace& trace, int type, const Str& name, const Str& path, long length,
                       Str& error);
    // Sends the blocks header of name and then the input to its end in data blocks, counted
    // into the reply (their content too when `counted`); with `progress` the callback is asked
    // after each read step. 0, 348 when the callback stopped it, or -1 with the failure in error.
    int uploadBlocks(CTrace& trace, const Str& name, std::FILE* input, bool counted, bool progress,
                     Str& error);
    // The input of data blocks failed to read (cause an errno, or 0): the upload fails.
    int inputFailed(CTrace& trace, const Str& name, int cause, Str& error);
    int stoppedUpload();
    // A failure text of the response loop: that of 70 when memory runs out while it is built.
    void failureText(int number, const Str& insert, Str& out);
    void buildFailureText(int number, const Str& insert, Str& out);
    // The text of the last message (empty when output text went to the sink).
    const char* receivedText() const { return textArea ? textArea.get() : ""; }
    // Notes a file request: the name the server gave and the path the client took for it.
    void noteRequest(const Str& name, const Str& path);
    // Notes the documents the request names ("zO" and "zf" lines) and how often each.
    void noteDocuments(const char* text, long length);
    // Whether this upload of path (or "-" for standard input), asked for by name, is one of a
    // document's first: as many as the request names that document, at least one. A file counts
    // as itself whatever path spells it. Their content counts nothing into the reply (the
    // request's own documents, however large); that of any later upload counts whole.
    bool firstUpload(const Str& name, const Str& path);
    // Sends the header of a blocks upload of name, counted into the reply; false, with the
    // failure in error, when it is past the bound or did not go.
    bool sendBlocksHeader(CTrace& trace, const Str& name, Str& error);

    TCPSocket* socket = nullptr;
    LPDProtocol* protocol = nullptr;
    FileTransferType_t fileTransferType = WHOLE_FILES;
    int port = -1;
    Str portText;
    Str serverText; // host and port, for messages
    // The received text of the last message, and the area for the name of a file request;
    // both kept for the connection's life.
    std::unique_ptr<char[]> textArea;
    long textCapacity = 0;
    long textLength = 0;
    std::unique_ptr<char[]> nameArea;
    // The reply so far: its bytes (headers and texts) against the bound, and whether it ended.
    std::uint64_t replyBytes = 0;
    std::uint64_t replyLimit = 0;
    bool ended = false;
    LPDTextSink outputSink = nullptr;
    void* outputSinkArgument = nullptr;
    // The files the server asked for: the names it gave and the paths the client took, and the
    // files themselves (fileKey) where they could be looked at.
    std::set<std::string> requestedNames;
    std::set<std::string> requestedFiles;
    size_t notedBytes = 0;
    // The documents the request names, with how often, and the uploads of each file so far,
    // each under its fileKey.
    std::map<std::string, long> documentNamings;
    std::map<std::string, long> uploadsOf;
    XnProgressCallback callback;
    void* callbackArgument;
    CallbackData* callbackData;
    Str importableContext;
    unsigned char is_local_server = 0;
};
