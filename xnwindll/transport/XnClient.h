// One client connection to the server for one request: set-up (host and port from the binding,
// "XNHOST" or the registry, as ServerAddress reads them; connect; DCE impersonation context),
// the request, and the loop that serves the server's messages: texts, commands to run and
// requests for files, which are uploaded from disk, from standard input or from blocks the
// caller supplies.
#pragma once

#include "LPDProtocol.h"
#include "Str.h"

#include <memory>
#include <string>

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
    // Serves the messages of one reply; its texts together may hold at most
    // LPDProtocol::maxTotalLength bytes, a longer reply fails.
    int getResponse(Str& out, Str& error);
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

    // The bound of one reply's texts in getResponse; tests make it smaller.
    static inline long maxReplyLength = LPDProtocol::maxTotalLength;

    // 1 until the DCE glue library was once found missing; then no connection tries it again.
    static inline int dcedllexists = 1;

private:
    // The steps of initSocket.
    int resolveServer(CTrace& trace, const ThinBinding* binding, Str& host, HostAddress& address,
                      Str& message);
    int connectServer(CTrace& trace, const HostAddress& address, Str& message);
    void importDceContext(CTrace& trace, const Str& host);
    int askCallback();
    // Serves one message; a text of types 1, 2 and 6 is left in the text area. A text longer
    // than room bytes fails the message.
    int serveMessage(CTrace& trace, Str& error, long room);
    int serveText(CTrace& trace, int type, const char* header, Str& error, long room);
    // The text for a failed exchange: what went wrong, with which server.
    void exchangeFailure(Str& text);
    void endConnection();
    int serveFile(CTrace& trace, int type, const Str& name, Str& error);
    int serveFileName(CTrace& trace, const Str& name, Str& error);
    int uploadStdin(CTrace& trace, const Str& name, Str& error);
    // Standard input failed to read (cause an errno, or 0): the upload fails.
    int stdinFailed(CTrace& trace, const Str& name, int cause, Str& error);
    int stoppedUpload();
    void failureText(int number, const Str& insert, Str& out);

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
    XnProgressCallback callback;
    void* callbackArgument;
    CallbackData* callbackData;
    Str importableContext;
    unsigned char is_local_server = 0;
};
