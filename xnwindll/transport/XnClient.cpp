#include "XnClient.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CallbackData.h"
#include "CTrace.h"
#include "DynamicLinkLibrary.h"
#include "EnvironmentSetting.h"
#include "HostAddress.h"
#include "LastError.h"
#include "MessageText.h"
#include "ProcessStart.h"
#include "RegistryValue.h"
#include "ReplyLimit.h"
#include "ServerAddress.h"
#include "Socket.h"
#include "TCPSocket.h"
#include "ThinBinding.h"
#include "WinSock.h"
#include "XnResult.h"

namespace
{

// The DCE glue library, loaded on the first connection that wants an impersonation context.
DynamicLinkLibrary dceGlueLibrary(Str("xnwindce.dll"), 1);

const char getImpersonationContextName[] = "?getImpersonationContext@@YAHABVStr@@AAV1@@Z";
const char getDceIdName[] = "?getDceId@@YAHAAVStr@@@Z";
typedef int (*GetImpersonationContextFn)(const Str& binding, Str& context);
typedef int (*GetDceIdFn)(Str& identity);

// The names and paths of the file requests of one connection that are kept to answer
// fileRequested, at most.
const size_t maxNotedBytes = 64UL << 20;

// Content sent in data blocks (standard input, a file too long for a data file) is read in
// steps of this size, and goes on the wire in blocks of the other.
const long readStepSize = 4L << 20;
const long wireBlockSize = 4096;

// What a data file's header (command, length, blank, name, line feed) takes on the wire,
// counted into the reply.
std::uint64_t fileHeaderBytes(const Str& name)
{
    return 7 + static_cast<std::uint64_t>(name.numBytes());
}

// Input read one step ahead of the upload, on a thread of its own: the next step is read while
// the one before goes on the wire. Each step is filled as one fread fills it, whole up to the
// end of the input; a whole multiple of the wire block, so that the wire blocks cut from the
// steps are those that reading a wire block at a time would give. The last step is empty. Only
// this thread reads the input while the upload lasts. Where no thread can be started, each step
// is read when it is asked for.
class ReadAhead
{
public:
    explicit ReadAhead(std::FILE* input) : input(input) {}

    struct Block {
        std::unique_ptr<char[]> data;
        long length = 0;
        int error = 0; // errno of a failed read; the block's bytes are then not to be sent
    };

    // False when the blocks cannot be allocated.
    bool start()
    {
        for (Block& block : blocks) {
            block.data.reset(new (std::nothrow) char[readStepSize]);
            if (!block.data)
                return false;
        }
        try {
            reader = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            inTurn = true;
        }
        return true;
    }

    // The next block, once it is read; it stays the caller's until release().
    const Block& next()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (inTurn && filled == 0) {
            fill(blocks[taken % 2]);
            filled = 1;
        }
        changed.wait(guard, [this] { return filled > 0; });
        return blocks[taken % 2];
    }

    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        ++taken;
        --filled;
        changed.notify_all();
    }

    // A read under way is finished first: a read cannot be called off, and its block is not
    // freed under it.
    ~ReadAhead()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
            changed.notify_all();
        }
        if (reader.joinable())
            reader.join();
    }

private:
    void run()
    {
        for (long index = 0;; ++index) {
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [this] { return stopping || filled < 2; });
                if (stopping)
                    return;
            }
            Block& block = blocks[index % 2];
            fill(block);
            const bool last = block.length == 0 || block.error != 0;
            {
                std::lock_guard<std::mutex> guard(lock);
                ++filled;
                changed.notify_all();
            }
            if (last)
                return;
        }
    }

    void fill(Block& block)
    {
        errno = 0;
        block.length = static_cast<long>(std::fread(block.data.get(), 1, readStepSize, input));
        block.error = std::ferror(input) ? (errno != 0 ? errno : EIO) : 0;
    }

    std::FILE* input;
    Block blocks[2];
    bool inTurn = false; // no reader thread
    std::mutex lock;
    std::condition_variable changed;
    int filled = 0; // blocks read and not yet released
    long taken = 0; // blocks released
    bool stopping = false;
    std::thread reader;
};

// The key under which a file's requests and uploads are counted: the file itself (its device
// and inode) where it can be looked at, so that every spelling of its path ("./a", "d/../a", a
// link) is the one file; else the text, and "-" (standard input) always. No path holds a NUL,
// so the two kinds never meet.
std::string fileKey(const char* path)
{
    struct stat status;
    if (path[0] == 0 || std::strcmp(path, "-") == 0 || ::stat(path, &status) != 0)
        return path;
    std::string key(1, '\0');
    key += std::to_string(status.st_dev);
    key += ':';
    key += std::to_string(status.st_ino);
    return key;
}

// The folder for temporary files: the one TMPDIR names, else /tmp.
std::string temporaryFolder()
{
    const char* variable = std::getenv("TMPDIR");
    return variable && *variable ? variable : "/tmp";
}

// An unnamed file for this process alone in folder, open for reading and writing; null with
// errno when it cannot be made there.
std::FILE* unnamedTemporaryFile(const std::string& folder)
{
    int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a new name, taken away at once.
        std::string name = folder + "/xnstdinXXXXXX";
        descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor >= 0)
            ::unlink(name.c_str());
    }
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = ::fdopen(descriptor, "w+b");
    if (!file) {
        const int cause = errno;
        ::close(descriptor);
        errno = cause;
    }
    return file;
}

bool fileExists(const Str& path)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(path.ptr()), ignored);
}

// A name used as it stands: absolute, or with a drive letter in front.
bool isRooted(const Str& name)
{
    const char* p = name.ptr();
    return p[0] == '/' || (p[0] != 0 && p[1] == ':');
}

// A failure text built by `build`, or, when memory runs out while it is built, the text of 70,
// which needs none: the failure is still said, and nothing is thrown at the caller.
template <typename Build> void guardedText(Str& out, Build build)
{
    try {
        build();
    } catch (const std::bad_alloc&) {
        getClientMessageText(XN_OUT_OF_MEMORY, out);
    }
}

// The set-up's failure texts: the client message text, or the insert and "?" without one.
void setupText(int number, const Str& insert, Str& out)
{
    guardedText(out, [&] {
        getClientMessageText(static_cast<unsigned long>(number), insert, out);
        if (out.isEmpty()) {
            out = insert;
            out += "?";
        }
    });
}

// Reads a stream to its end into one heap block, in steps that double; at most
// LPDProtocol::maxTotalLength bytes. 0, 70 or 140 with its message.
int readWhole(std::FILE* file, const Str& name, char*& data, long& length, Str& message)
{
    data = nullptr;
    length = 0;
    long capacity = 0;
    for (;;) {
        if (length == capacity) {
            const long grown = capacity == 0 ? 65536 : capacity * 2;
            if (capacity >= LPDProtocol::maxTotalLength) {
                delete[] data;
                data = nullptr;
                length = 0;
                setupText(XN_FILE_NOT_ACCESSIBLE, name, message);
                return XN_FILE_NOT_ACCESSIBLE;
            }
            char* bigger = new (std::nothrow) char[static_cast<size_t>(grown)];
            if (!bigger) {
                delete[] data;
                data = nullptr;
                length = 0;
                setupText(XN_OUT_OF_MEMORY, Str(), message);
                return XN_OUT_OF_MEMORY;
            }
            if (length > 0)
                std::memcpy(bigger, data, static_cast<size_t>(length));
            delete[] data;
            data = bigger;
            capacity = grown;
        }
        const size_t got =
            std::fread(data + length, 1, static_cast<size_t>(capacity - length), file);
        if (got == 0)
            return 0;
        length += static_cast<long>(got);
    }
}

// Reads one whitespace-separated word; false at the end of the file.
bool readWord(std::FILE* file, std::string& word)
{
    word.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF && std::isspace(c)) {
    }
    while (c != EOF && !std::isspace(c)) {
        word += static_cast<char>(c);
        c = std::fgetc(file);
    }
    return !word.empty();
}

} // namespace

XnClient::XnClient(int& rc, Str& message, ThinBinding* binding, XnProgressCallback callback,
                   void* argument, CallbackData* data)
    : portText("?"), callback(callback), callbackArgument(argument), callbackData(data)
{
    CTrace trace("XnClient::XnClient(int&, Str&, ThinBinding*, ...)", "TCOO");
    trace.entry();
    // Read once: one request, one bound, whatever the environment does meanwhile.
    replyLimit = ReplyLimit::bytes();
    is_local_server = (binding && binding->isLocal()) ? 1 : 0;
    rc = initSocket(message, binding);
    if (rc != 0)
        return;
    int status = 0;
    protocol = new (std::nothrow) LPDProtocol(status, socket, LowerLayerNotifyCallback, this);
    if (!protocol || status != 0) {
        delete protocol;
        protocol = nullptr;
        rc = XN_OUT_OF_MEMORY;
        setupText(XN_OUT_OF_MEMORY, Str(), message);
        trace.writeError("Out of memory in XnClient::XnClient(), rc=", XN_OUT_OF_MEMORY);
    }
}

XnClient::~XnClient()
{
    CTrace trace("XnClient::~XnClient()", "TCO1");
    trace.entry();
    if (socket) {
        socket->close();
        delete socket;
    }
    delete protocol;
}

int XnClient::initSocket(Str& message, ThinBinding* binding)
{
    CTrace trace("XnClient::initSocket(Str&, ThinBinding*)", "TCO5");
    trace.entry();
    WSADATA wsaData;
    WSAStartup(MAKEWORD(2, 0), &wsaData);
    socket = nullptr;
    port = -1;
    portText = "?";

    Str host;
    HostAddress address;
    int rc = resolveServer(trace, binding, host, address, message);
    if (rc == 0)
        rc = connectServer(trace, address, message);
    if (rc != 0)
        return rc;
    if (!stateChange(1)) {
        trace.comment("command cancelled by callback");
        message = "";
        return XN_STOPPED_BY_CALLBACK;
    }
    importDceContext(trace, host);
    return 0;
}

// Host and port from the binding, else the configured host and the default port; the host's
// address. 450 when the host has no address, 452 when the port is not one.
int XnClient::resolveServer(CTrace& trace, const ThinBinding* binding, Str& host,
                            HostAddress& address, Str& message)
{
    Str givenPort;
    ServerAddress::ofBinding(binding, host, givenPort);
    Str missing;
    if (host.isEmpty()) {
        trace.comment("host_name is not set");
        host = ServerAddress::configuredHost(&missing);
    }
    if (host.isEmpty() && !missing.isEmpty()) {
        trace.writeError("no server host in XnClient::initSocket(), rc=", XN_NO_HOST_ADDRESS);
        setupText(XN_NO_SERVER_HOST, missing, message);
        return XN_NO_HOST_ADDRESS;
    }

    char* addressBytes = nullptr;
    LONG addressLength = 0;
    if (Socket::getHostAddress(host, address, addressBytes, addressLength) != 0) {
        trace.writeError("Socket::getHostAddress() failed in XnClient::initSocket(), rc=",
                         XN_NO_HOST_ADDRESS);
        setupText(XN_NO_HOST_ADDRESS, host, message);
        return XN_NO_HOST_ADDRESS;
    }

    if (givenPort.isEmpty())
        givenPort = Str(std::to_string(ThinBinding::DEFAULT_PORT).c_str());
    // Only a port number is a port: a text or a number out of range would connect elsewhere.
    int number = 0;
    if (!ServerAddress::portNumber(givenPort, number)) {
        setupText(XN_BAD_PORT, givenPort, message);
        return XN_CANNOT_CONNECT;
    }
    port = number;
    portText = givenPort;
    serverText = host;
    serverText += ":";
    serverText += portText;
    return 0;
}

// A socket for the resolved address and port, connected. 70, 314, or 452 when the server
// does not take the connection.
int XnClient::connectServer(CTrace& trace, const HostAddress& address, Str& message)
{
    trace.comment("Allocating a new TCPSocket object");
    int descriptor = -1;
    socket = new (std::nothrow) TCPSocket(descriptor, port, address.ptr(), address.length());
    if (!socket) {
        setupText(XN_OUT_OF_MEMORY, Str(), message);
        return XN_OUT_OF_MEMORY;
    }
    if (descriptor < 0) {
        delete socket;
        socket = nullptr;
        setupText(XN_SOCKET_NOT_CREATED, portText, message);
        return XN_SOCKET_NOT_CREATED;
    }
    trace.comment("Attempting to connect() socket");
    if (socket->connect() != 0) {
        const int cause = WSAGetLastError();
        trace.writeError("connect() failed in XnClient::initSocket(), port=", port);
        setupText(XN_CONNECT_FAILED, serverText, message);
        // Why, when the system says it: refused, timed out, unreachable.
        if (cause == WSAECONNREFUSED || cause == WSAETIMEDOUT || cause == WSAEHOSTUNREACH ||
            cause == WSAENETUNREACH) {
            message += " ";
            message += SystemErrorText(static_cast<DWORD>(cause));
        }
        return XN_CANNOT_CONNECT;
    }
    trace.comment("CONNECTED");
    return 0;
}

// The DCE impersonation context for a server elsewhere, when the glue library is there.
void XnClient::importDceContext(CTrace& trace, const Str& host)
{
    if (!dcedllexists) {
        trace.comment("returning successful initSocket() 2, skipping dll load");
        return;
    }
    if (dceGlueLibrary.load() != 0) {
        dcedllexists = 0;
        trace.comment("returning successful initSocket() 3");
        return;
    }
    ThinBinding server(host, port, 1);
    if (!server.isLocal()) {
        Str dceBinding = server.getDceBinding();
        void* function = nullptr;
        if (!dceBinding.isEmpty() &&
            dceGlueLibrary.getProcAddress(getImpersonationContextName, &function) == 0 && function)
            reinterpret_cast<GetImpersonationContextFn>(function)(dceBinding, importableContext);
    }
}

void XnClient::GetImportableContext(Str& out) const
{
    out = importableContext;
}

void XnClient::GetDceId(Str& out)
{
    out = "";
    void* function = nullptr;
    if (dcedllexists && dceGlueLibrary.getProcAddress(getDceIdName, &function) == 0 && function)
        reinterpret_cast<GetDceIdFn>(function)(out);
}

void XnClient::GetLocalePort(const Str& locale, Str& port)
{
    CTrace trace("XnClient::GetLocalePort(const Str&, Str&)", "TC12");
    trace.entry();
    Str name;
    const char* env = std::getenv("XNNAMESP");
    if (env)
        name = env;
    else
        name = getRegistryValue("FST Namespace");
    Str cell = name;
    if (name.isEmpty()) {
        name = "/.:/subsys/lur";
        cell = "/var/xndir/default_cell";
    }

    const char* confPath = std::getenv("XN_SERVER_CONF");
    std::FILE* conf = std::fopen(confPath && *confPath ? confPath : "/etc/xnserver.conf", "re");
    if (!conf)
        return;
    std::string entryLocale, entryPort, entryName;
    while (readWord(conf, entryLocale) && readWord(conf, entryPort) && readWord(conf, entryName)) {
        if (locale == entryLocale.c_str() &&
            (name == entryName.c_str() || cell == entryName.c_str())) {
            port = entryPort.c_str();
            break;
        }
    }
    std::fclose(conf);
}

int XnClient::unlinkFile(char*, Str&)
{
    return 0;
}

// Texts of the response loop: the message text of the number with the insert, or the insert
// and "?" when the catalogue has no text for it.
void XnClient::failureText(int number, const Str& insert, Str& out)
{
    guardedText(out, [&] { buildFailureText(number, insert, out); });
}

void XnClient::buildFailureText(int number, const Str& insert, Str& out)
{
    char text[1024];
    text[0] = 0;
    if (writeMsgToBuffer(static_cast<unsigned long>(number), text, insert.ptr()) == 0) {
        out = text;
        return;
    }
    // An upload that failed: the client's own text, and why when the connection knows.
    if (number == XN_FILE_TRANSFER_FAILED || number == XN_PROTOCOL_FAILURE) {
        if (std::strcmp(insert.ptr(), "-") == 0)
            getClientMessageText(XN_STDIN_FAILED, out);
        else
            getClientMessageText(XN_UPLOAD_FAILED, insert, out);
        if (!out.isEmpty() && protocol && protocol->lastFailure() != LPDFailure::none &&
            protocol->lastFailure() != LPDFailure::socket) {
            Str cause;
            exchangeFailure(cause);
            out += " ";
            out += cause;
        }
        if (!out.isEmpty())
            return;
    }
    if (number == XN_OUT_OF_MEMORY) {
        getClientMessageText(XN_OUT_OF_MEMORY, out);
        return;
    }
    out = insert;
    out += "?";
}

void XnClient::exchangeFailure(Str& text)
{
    guardedText(text, [&] { buildExchangeFailure(text); });
}

void XnClient::buildExchangeFailure(Str& text)
{
    const LPDFailure cause = protocol ? protocol->lastFailure() : LPDFailure::socket;
    unsigned long number = XN_CANNOT_CONNECT;
    if (cause == LPDFailure::timedOut || cause == LPDFailure::tooSlow)
        number = XN_SERVER_TIMED_OUT;
    else if (cause == LPDFailure::closed)
        number = XN_SERVER_CLOSED;
    else if (cause == LPDFailure::malformed)
        number = XN_SERVER_MALFORMED;
    else if (cause == LPDFailure::refused)
        number = XN_SERVER_REFUSED;
    else if (cause == LPDFailure::nameTooLong)
        number = XN_REPLY_TOO_LONG;
    char buffer[1024];
    buffer[0] = 0;
    const Str& insert = number == XN_CANNOT_CONNECT ? portText : serverText;
    if (cause == LPDFailure::tooSlow) {
        // What came, in how long.
        const LPDSlowRead& slow = protocol->slowRead();
        const std::string bytes = std::to_string(slow.bytes);
        const std::string took = EnvironmentSetting::tenthsText(slow.milliseconds);
        const std::string stretch = EnvironmentSetting::secondsText(slow.timeoutMilliseconds);
        if (writeMsgToBuffer(XN_SERVER_TOO_SLOW, buffer, insert.ptr(), bytes.c_str(), took.c_str(),
                             stretch.c_str()) == 0) {
            text = buffer;
            return;
        }
    }
    if (writeMsgToBuffer(number, buffer, insert.ptr()) != 0) {
        text = insert;
        text += "?";
    } else {
        text = buffer;
    }
    // The bound is the client's own, not a fault of the server's.
    if (cause == LPDFailure::nameTooLong) {
        text += " The bound is ";
        text += std::to_string(LPDProtocol::nameAreaSize - 1).c_str();
        text += " bytes for the name of a file it asks for.";
    }
}
int XnClient::askCallback()
{
    return callback(callbackArgument) <= 0;
}

int XnClient::stateChange(int state)
{
    if (!callback)
        return 1;
    if (callbackData)
        callbackData->state = state;
    return askCallback();
}

int XnClient::advanceToNextFile(int fileLength)
{
    if (!callback)
        return 1;
    if (callbackData) {
        callbackData->fileLength = fileLength;
        callbackData->currentPosition = 0;
        callbackData->currentFile++;
    }
    return askCallback();
}

unsigned char XnClient::LowerLayerNotifyCallback(void* connection, int bytes)
{
    auto* client = static_cast<XnClient*>(connection);
    if (!client || !client->callback)
        return 1;
    if (client->callbackData)
        client->callbackData->currentPosition = bytes;
    return client->askCallback() ? 1 : 0;
}

void XnClient::setFileTransferType(FileTransferType_t type)
{
    CTrace trace("XnClient::setFileTransferType(FileTransferType_t)", "TC10");
    trace.entry();
    fileTransferType = type;
}

int XnClient::sendCommand(char* text, long length, Str& message)
{
    CTrace trace("XnClient::sendCommand(char*, long, Str&)", "TCO2");
    trace.entry();
    noteDocuments(text, length);
    int rc = protocol ? 0 : XN_PROTOCOL_FAILURE;
    if (rc == 0)
        rc = protocol->sendReceiveJob();
    if (rc == 0)
        rc = protocol->sendReceiveControlFile(length, "cfa");
    if (rc == 0)
        rc = protocol->sendBuffer(length, text);
    if (rc == 0)
        rc = protocol->sendAck();
    if (rc != 0) {
        trace.writeError("XnClient::sendCommand() failed, rc=", rc);
        exchangeFailure(message);
        return XN_CANNOT_CONNECT;
    }
    if (!stateChange(2)) {
        trace.comment("Callback cancelled command");
        return XN_STOPPED_BY_CALLBACK;
    }
    return 0;
}

int XnClient::sendBuffer(char* data, long length, Str& message)
{
    CTrace trace("XnClient::sendBuffer(char*, long, Str&)", "TC11");
    trace.entry();
    if (!protocol || protocol->sendDataBlock(data, length) != 0) {
        exchangeFailure(message);
        return XN_CANNOT_CONNECT;
    }
    return 0;
}

// An upload stopped by the progress callback leaves the server waiting for content that will
// never come: the connection is closed, and later calls fail at once instead of waiting on it.
int XnClient::stoppedUpload()
{
    endConnection();
    return XN_STOPPED_BY_CALLBACK;
}

void XnClient::endConnection()
{
    if (socket)
        socket->close();
    delete protocol;
    protocol = nullptr;
}
int XnClient::waitForResponse(Str& out, Str& error)
{
    CTrace trace("XnClient::waitForResponse(Str&, Str&)", "TCO3");
    trace.entry();
    out = "";
    error = "";
    const int rc = serveMessage(trace, error);
    if (rc == 1 || rc == 6)
        out.appendCharArray(receivedText(), static_cast<int>(textLength));
    else if (rc == 2)
        error.appendCharArray(receivedText(), static_cast<int>(textLength));
    return rc;
}

int XnClient::waitForResponse(std::string& out, std::string& error)
{
    CTrace trace("XnClient::waitForResponse(std::string&, std::string&)", "TCO3");
    trace.entry();
    out.clear();
    error.clear();
    Str failure;
    const int rc = serveMessage(trace, failure);
    if (rc == 1 || rc == 6)
        out.assign(receivedText(), static_cast<size_t>(textLength));
    else if (rc == 2)
        error.assign(receivedText(), static_cast<size_t>(textLength));
    else
        error.assign(failure.ptr(), static_cast<size_t>(failure.numBytes()));
    return rc;
}

void XnClient::setOutputSink(LPDTextSink sink, void* argument)
{
    outputSink = sink;
    outputSinkArgument = argument;
}

bool XnClient::withinReplyBound(CTrace& trace, std::uint64_t bytes, Str& error)
{
    if (bytes <= replyLimit && replyBytes <= replyLimit - bytes) {
        replyBytes += bytes;
        return true;
    }
    trace.writeError("Reply too long in XnClient::serveMessage(), bytes so far=",
                     static_cast<long>(replyBytes));
    failureText(XN_REPLY_TOO_LONG, serverText, error);
    error += " The bound is ";
    error += std::to_string(replyLimit).c_str();
    error += " bytes (XN_REPLY_LIMIT).";
    // The message is not read: nothing further can be served on this connection.
    endConnection();
    return false;
}

int XnClient::serveMessage(CTrace& trace, Str& error)
{
    textLength = 0;
    if (!nameArea) {
        nameArea.reset(new (std::nothrow) char[LPDProtocol::nameAreaSize]);
        if (!nameArea) {
            failureText(XN_OUT_OF_MEMORY, Str(), error);
            return -1;
        }
    }
    char* area = nameArea.get();
    area[0] = 0;
    LPDMessage_t message;
    if (!protocol || protocol->receiveMessage(message, area, LPDProtocol::nameAreaSize) != 0) {
        trace.writeError("protocol->receiveMessage() rc:", XN_PROTOCOL_FAILURE);
        exchangeFailure(error);
        return -1;
    }
    const int type = static_cast<int>(message);
    if (type == 0) {
        ended = true;
        return 0;
    }
    if (type == 1 || type == 2 || type == 6)
        return serveText(trace, type, area, error);
    // A file request counts with its header and name: a server that asks for ever ends too.
    if (!withinReplyBound(trace, 10 + std::strlen(area), error))
        return -1;
    if (type == 3 || type == 4)
        return serveFile(trace, type, Str(area), error);
    return serveFileName(trace, Str(area), error);
}

int XnClient::serveText(CTrace& trace, int type, const char* header, Str& error)
{
    // The protocol has refused lengths below 0 or above its limit with a NAK. The header and
    // the text count into the reply, so that neither endless texts nor endless empty ones
    // hold the client.
    int length = 0;
    std::memcpy(&length, header, sizeof length);
    if (!withinReplyBound(trace, 10 + static_cast<std::uint64_t>(length), error))
        return -1;
    // Output text for a sink goes on as it arrives.
    if (type == 1 && outputSink) {
        if (int rc =
                length > 0 ? protocol->receiveBuffer(length, outputSink, outputSinkArgument) : 0) {
            trace.writeError("protocol->receiveBuffer() rc:", rc);
            if (rc == XN_OUT_OF_MEMORY)
                failureText(XN_OUT_OF_MEMORY, Str(), error);
            else
                exchangeFailure(error);
            return -1;
        }
        return type;
    }
    if (length + 1L > textCapacity) {
        textArea.reset(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
        textCapacity = textArea ? length + 1L : 0;
        if (!textArea) {
            failureText(XN_OUT_OF_MEMORY, Str(), error);
            return -1;
        }
    }
    // An empty text has no data frame and no acknowledgement.
    if (int rc = length > 0 ? protocol->receiveBuffer(textArea.get(), length) : 0) {
        trace.writeError("protocol->receiveBuffer() rc:", rc);
        exchangeFailure(error);
        return -1;
    }
    textArea[length] = 0;
    textLength = length;
    return type;
}

void XnClient::noteRequest(const Str& name, const Str& path)
{
    // A request asked for again adds nothing; a server that asks for ever does not make the
    // lists grow without end (a print of any number of documents stays far below the bound).
    const std::string file = fileKey(path.ptr());
    const size_t size = static_cast<size_t>(name.numBytes()) +
                        static_cast<size_t>(path.numBytes()) + (file[0] == 0 ? file.size() : 0);
    if (notedBytes + size > maxNotedBytes)
        return;
    bool added = requestedNames.emplace(name.ptr()).second;
    added = requestedNames.emplace(path.ptr()).second || added;
    if (file[0] == 0)
        added = requestedFiles.insert(file).second || added;
    if (added)
        notedBytes += size;
}

bool XnClient::fileRequested(const Str& name) const
{
    if (requestedNames.count(name.ptr()) != 0)
        return true;
    // The same file by another path (relative, or through a link).
    const std::string file = fileKey(name.ptr());
    return file[0] == 0 && requestedFiles.count(file) != 0;
}

int XnClient::serveFile(CTrace& trace, int type, const Str& name, Str& error)
{
    if (name.ptr()[0] == '-')
        fileTransferType = STDIN;
    if (fileTransferType != WHOLE_FILES && type == 4)
        noteRequest(name, name);
    if (fileTransferType == BLOCK && type == 4) {
        // The blocks are the caller's to send, once; only the header answers the request.
        if (!sendBlocksHeader(trace, name, error))
            return -1;
        return type;
    }
    if (fileTransferType == STDIN && type == 4)
        return uploadStdin(trace, name, error);

    Str path;
    char* data = nullptr;
    long length = 0;
    if (int rc = readFile(name, static_cast<LPDMessage_t>(type), path, data, length, error)) {
        trace.writeError("readFile rc:", rc);
        delete[] data;
        return -1;
    }
    noteRequest(name, path);
    // A data file carries its length in 4 bytes; a longer file goes in data blocks, each with a
    // length of its own.
    if (!data && length > LPDProtocol::maxWireLength)
        return uploadLongFile(trace, type, name, path, length, error);
    // The upload counts before it goes, its content once the document's first uploads are
    // done: a server that asks for a file again and again ends at the bound as soon as one that
    // asks for endless texts does, while a document larger than the bound still goes up whole.
    const std::uint64_t content = firstUpload(name, path) ? 0 : static_cast<std::uint64_t>(length);
    if (!withinReplyBound(trace, fileHeaderBytes(path) + content, error)) {
        delete[] data;
        return -1;
    }
    int rc = protocol->sendReceiveDataFile(length, path.ptr());
    if (rc != 0) {
        trace.writeError("protocol->sendReceiveDataFile() rc:", rc);
        delete[] data;
        failureText(XN_FILE_TRANSFER_FAILED, path, error);
        return -1;
    }
    if (!advanceToNextFile(static_cast<int>(length))) {
        delete[] data;
        return stoppedUpload();
    }
    // Content read into memory (standard input) is sent as it is; a file goes from disk.
    const bool fromDisk = data == nullptr;
    if (data)
        rc = protocol->sendBuffer(length, data) == 0 ? 0 : XN_FILE_TRANSFER_FAILED;
    else
        rc = protocol->sendFile(length, path.ptr());
    delete[] data;
    if (rc == XN_STOPPED_BY_CALLBACK)
        return stoppedUpload();
    if (rc != 0) {
        trace.writeError("protocol->sendFile() rc:", rc);
        failureText(rc == XN_PROTOCOL_FAILURE ? XN_PROTOCOL_FAILURE : XN_FILE_TRANSFER_FAILED, path,
                    error);
        // Its length was announced when it was looked at; what is sent cannot be less.
        if (fromDisk && protocol->fileEndedAt() >= 0) {
            error += " It shrank while it was sent: it ended after ";
            error += std::to_string(protocol->fileEndedAt()).c_str();
            error += " of the ";
            error += std::to_string(length).c_str();
            error += " bytes it had.";
        }
        return -1;
    }
    return type;
}

bool XnClient::sendBlocksHeader(CTrace& trace, const Str& name, Str& error)
{
    // Its command, name and line feed count into the reply.
    if (!withinReplyBound(trace, 2 + static_cast<std::uint64_t>(name.numBytes()), error))
        return false;
    if (int rc = protocol->sendReceiveDataBlocks(name.ptr())) {
        trace.writeError("protocol->sendReceiveDataBlocks() rc:", rc);
        failureText(XN_FILE_TRANSFER_FAILED, name, error);
        return false;
    }
    return true;
}

void XnClient::noteDocuments(const char* text, long length)
{
    documentNamings.clear();
    if (!text || length <= 0)
        return;
    const long end = static_cast<long>(strnlen(text, static_cast<size_t>(length)));
    for (long start = 0; start < end;) {
        const char* line = text + start;
        const void* feed = std::memchr(line, '\n', static_cast<size_t>(end - start));
        const long size = feed ? static_cast<const char*>(feed) - line : end - start;
        if (size >= 2 && line[0] == 'z' && (line[1] == 'O' || line[1] == 'f'))
            ++documentNamings[fileKey(
                std::string(line + 2, static_cast<size_t>(size - 2)).c_str())];
        start += size + 1;
    }
}

bool XnClient::firstUpload(const Str& name, const Str& path)
{
    const std::string file = fileKey(path.ptr());
    long& uploads = uploadsOf[file];
    // A document named by the name the server gave may be found elsewhere (along the search
    // path) than a file of that name here.
    auto named = documentNamings.find(file);
    if (named == documentNamings.end())
        named = documentNamings.find(name.ptr());
    const long first = named == documentNamings.end() ? 1 : std::max(1L, named->second);
    return ++uploads <= first;
}

int XnClient::uploadStdin(CTrace& trace, const Str& name, Str& error)
{
    // Standard input is one stream however the server names it: one document's.
    const bool counted = !firstUpload(name, Str("-"));
    const int rc = uploadBlocks(trace, name, stdin, counted, false, error);
    return rc == 0 ? 4 : rc;
}

int XnClient::uploadLongFile(CTrace& trace, int type, const Str& name, const Str& path, long length,
                             Str& error)
{
    bool notRegular = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        LPDProtocol::openUpload(path.ptr(), notRegular), &std::fclose);
    if (!file) {
        const int cause = errno;
        trace.writeError("return from access:", -1);
        failureText(XN_FILE_NOT_ACCESSIBLE, name, error);
        error += " ";
        error += std::strerror(cause);
        error += ".";
        return -1;
    }
    const bool counted = !firstUpload(name, path);
    // The progress record holds an int: a longer file shows as the most it holds.
    if (!advanceToNextFile(static_cast<int>(std::min<long>(length, INT_MAX))))
        return stoppedUpload();
    const int rc = uploadBlocks(trace, path, file.get(), counted, true, error);
    return rc == 0 ? type : rc;
}

// The input goes up in data blocks, read to its true end. The blocks are small, so they go
// without waiting for each acknowledgement; all are acknowledged before the end block. Input
// that fails to read ends the upload without its end block and closes the connection, so that
// the server keeps nothing of it; so does a send that fails, its blocks in flight unaccounted.
int XnClient::uploadBlocks(CTrace& trace, const Str& name, std::FILE* input, bool counted,
                           bool progress, Str& error)
{
    if (!sendBlocksHeader(trace, name, error))
        return -1;
    ReadAhead reader(input);
    if (!reader.start()) {
        failureText(XN_OUT_OF_MEMORY, Str(), error);
        return -1;
    }
    long sent = 0;
    for (;;) {
        const ReadAhead::Block& block = reader.next();
        if (block.error != 0)
            return inputFailed(trace, name, block.error, error);
        // Each block with its wire heads (the end block is a head alone); past the bound the
        // upload ends without its end block, so the server keeps nothing of it.
        const std::uint64_t heads =
            block.length > 0 ? (block.length + wireBlockSize - 1) / wireBlockSize : 1;
        if (!withinReplyBound(
                trace, 5 * heads + (counted ? static_cast<std::uint64_t>(block.length) : 0), error))
            return -1;
        int rc = block.length > 0
                     ? protocol->sendDataBlocks(block.data.get(), block.length, wireBlockSize)
                     : protocol->awaitAcknowledgements();
        if (rc == 0 && block.length == 0)
            rc = protocol->sendDataBlock(nullptr, 0);
        if (rc != 0) {
            trace.writeError("Sending data blocks failed, rc=", rc);
            failureText(rc == XN_OUT_OF_MEMORY ? XN_OUT_OF_MEMORY : XN_FILE_TRANSFER_FAILED,
                        rc == XN_OUT_OF_MEMORY ? Str() : name, error);
            endConnection();
            return -1;
        }
        if (block.length == 0)
            return 0;
        sent += block.length;
        reader.release();
        if (progress &&
            !LowerLayerNotifyCallback(this, static_cast<int>(std::min<long>(sent, INT_MAX))))
            return stoppedUpload();
    }
}

// The server keeps nothing of an upload that stops without its end block: the connection is
// closed under it.
int XnClient::inputFailed(CTrace& trace, const Str& name, int cause, Str& error)
{
    trace.writeError("Reading the input of data blocks failed, errno=", cause);
    failureText(XN_FILE_TRANSFER_FAILED, name, error);
    if (cause != 0) {
        error += " ";
        error += standardStreamWasClosed(0) ? "Standard input is closed." : std::strerror(cause);
    }
    endConnection();
    return -1;
}

int XnClient::serveFileName(CTrace& trace, const Str& name, Str& error)
{
    if (fileTransferType != WHOLE_FILES)
        noteRequest(name, name);
    if (fileTransferType == BLOCK) {
        if (!sendBlocksHeader(trace, name, error))
            return -1;
        return 5;
    }
    if (fileTransferType == STDIN)
        return 5;
    Str absolute;
    getFileName(name, absolute);
    noteRequest(name, absolute);
    if (!fileExists(absolute)) {
        trace.writeError("return from access:", -1);
        failureText(XN_FILE_NOT_ACCESSIBLE, name, error);
        return -1;
    }
    long length = static_cast<long>(absolute.numBytes());
    if (!withinReplyBound(trace, fileHeaderBytes(absolute) + static_cast<std::uint64_t>(length),
                          error))
        return -1;
    if (protocol->sendReceiveDataFile(length, absolute.ptr()) != 0 ||
        protocol->sendBuffer(length, absolute.ptr()) != 0) {
        failureText(XN_FILE_TRANSFER_FAILED, name, error);
        return -1;
    }
    return 5;
}

int XnClient::getResponse(Str& out, Str& error)
{
    CTrace trace("XnClient::getResponse(Str&, Str&)", "TCO4");
    trace.entry();
    // Judged by what this reply brought, not by text the caller's string already held; a loop
    // that ends in failure is never success. The texts go straight from the receive area to
    // the caller's strings.
    int rc;
    bool errorText = false;
    do {
        Str callError;
        rc = serveMessage(trace, callError);
        if (rc == 1 || rc == 6 || rc == 2) {
            (rc == 2 ? error : out).appendCharArray(receivedText(), static_cast<int>(textLength));
            errorText = errorText || (rc == 2 && textLength > 0);
        }
        if (!callError.isEmpty()) {
            error += callError;
            errorText = true;
        }
    } while (rc > 0 && rc != XN_STOPPED_BY_CALLBACK);
    if (rc == XN_STOPPED_BY_CALLBACK)
        return XN_STOPPED_BY_CALLBACK;
    return errorText || rc < 0 ? 1 : 0;
}
int XnClient::readFile(const Str& name, LPDMessage_t type, Str& path, char*& data, long& length,
                       Str& message)
{
    CTrace trace("XnClient::readFile(const Str&, LPDMessage_t, Str&, char*&, long&, Str&)", "TC06");
    trace.entry();
    data = nullptr;
    length = 0;
    const char* n = name.ptr();
    if (n[0] == '-') {
        path = name;
        return readStdin(data, length, message);
    }
    if (n[0] == 0 && static_cast<int>(type) == READ_FILE_AS_IS) {
        // One byte typed by the user; at the end of input nothing is sent.
        path = "";
        data = new (std::nothrow) char[1];
        if (!data) {
            setupText(XN_OUT_OF_MEMORY, Str(), message);
            return XN_OUT_OF_MEMORY;
        }
        int c = std::fgetc(stdin);
        if (c != EOF) {
            data[0] = static_cast<char>(c);
            length = 1;
        }
        return 0;
    }
    if (n[0] == 0) {
        // Standard input answers only a request for a file by path; no file has no name.
        trace.writeError("readFile() of no name, type=", static_cast<int>(type));
        failureText(XN_FILE_TRANSFER_FAILED, name, message);
        return XN_FILE_TRANSFER_FAILED;
    }
    if (static_cast<int>(type) == READ_FILE_AS_IS)
        path = name;
    else
        getFilePath(name, path);
    bool notRegular = false;
    std::FILE* file = LPDProtocol::openUpload(path.ptr(), notRegular);
    if (!file) {
        const int cause = errno;
        trace.writeError("return from access:", -1);
        if (notRegular) {
            getClientMessageText(XN_NOT_REGULAR_FILE, path, message);
        } else {
            failureText(XN_FILE_NOT_ACCESSIBLE, name, message);
            // Why: no such file, permission denied ...
            message += " ";
            message += std::strerror(cause);
            message += ".";
        }
        return XN_FILE_NOT_ACCESSIBLE;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // Files that report no size may still have content (those of /proc): such a file is sent
    // as the content read from it.
    int rc = 0;
    if (size == 0) {
        std::rewind(file);
        rc = readWhole(file, name, data, length, message);
        size = length;
    }
    std::fclose(file);
    if (rc != 0)
        return rc;
    if (size < 0) {
        trace.writeError("return from access:", -1);
        delete[] data;
        data = nullptr;
        failureText(XN_FILE_NOT_ACCESSIBLE, name, message);
        return XN_FILE_NOT_ACCESSIBLE;
    }
    if (data && length == 0) {
        // Nothing there after all: an empty file goes as one.
        delete[] data;
        data = nullptr;
    }
    length = size;
    return 0;
}

int XnClient::spoolStdin(Str& message)
{
    CTrace trace("XnClient::spoolStdin(Str&)", "TC07");
    trace.entry();
    const size_t step = 1 << 16;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[step]);
    if (!buffer) {
        setupText(XN_OUT_OF_MEMORY, Str(), message);
        return XN_OUT_OF_MEMORY;
    }
    const std::string folder = temporaryFolder();
    errno = 0;
    std::FILE* spool = unnamedTemporaryFile(folder);
    int cause = spool ? 0 : (errno != 0 ? errno : EIO);
    std::string doing = "keeping it in a temporary file in " + folder;
    while (cause == 0) {
        errno = 0;
        const size_t got = std::fread(buffer.get(), 1, step, stdin);
        if (std::ferror(stdin)) {
            cause = errno != 0 ? errno : EIO;
            doing = "reading it";
            break;
        }
        errno = 0;
        if (got > 0 && std::fwrite(buffer.get(), 1, got, spool) != got)
            cause = errno != 0 ? errno : EIO;
        if (got < step)
            break;
    }
    // The spool takes the place of standard input, read from its start.
    errno = 0;
    if (cause == 0 && (std::fflush(spool) != 0 || std::fseek(spool, 0, SEEK_SET) != 0 ||
                       dup2(fileno(spool), 0) < 0))
        cause = errno != 0 ? errno : EIO;
    if (spool)
        std::fclose(spool);
    if (cause != 0) {
        trace.writeError("Keeping standard input failed, errno=", cause);
        getClientMessageText(XN_STDIN_FAILED, message);
        message += " (";
        message += doing.c_str();
        message += ": ";
        message += std::strerror(cause);
        message += ")";
        return XN_STDIN_FAILED;
    }
    std::rewind(stdin);
    return 0;
}

int XnClient::readStdin(char*& data, long& length, Str& message)
{
    CTrace trace("XnClient::readStdin(char*&, long&, Str&)", "TC07");
    trace.entry();
    data = nullptr;
    length = 0;
    // One block that doubles as it fills, read straight into; no more than one text may carry
    // (the cap of every text on the connection), so a stream without end cannot take all memory.
    const long cap = LPDProtocol::maxDataLength;
    long capacity = 0;
    for (;;) {
        if (capacity == cap + 1) {
            trace.writeError("Standard input longer than one text may be, bytes >", cap);
            break;
        }
        const long grownSize = capacity == 0 ? readStepSize : std::min(capacity * 2, cap + 1);
        char* grown = new (std::nothrow) char[grownSize];
        if (!grown)
            break;
        if (data)
            std::memcpy(grown, data, static_cast<size_t>(length));
        delete[] data;
        data = grown;
        capacity = grownSize;
        // A short read is the end of the input (or its failure).
        length += static_cast<long>(
            std::fread(data + length, 1, static_cast<size_t>(capacity - length), stdin));
        if (length < capacity)
            return 0;
    }
    delete[] data;
    data = nullptr;
    length = 0;
    setupText(XN_OUT_OF_MEMORY, Str(), message);
    return XN_OUT_OF_MEMORY;
}

int XnClient::getFilePath(const Str& name, Str& path)
{
    CTrace trace("XnClient::getFilePath(const Str&, Str&)", "TC08");
    trace.entry();
    if (isRooted(name)) {
        path = name;
        return 0;
    }
    if (std::strchr(name.ptr(), '/')) {
        prependCWD(name, path);
        return 0;
    }
    Str search;
    const char* env = std::getenv("XNPATH");
    if (env && *env)
        search = env;
    else
        search = getRegistryValue("Executables Path");
    const char* elements = search.ptr();
    while (*elements) {
        const char* end = std::strchr(elements, ':');
        size_t size = end ? static_cast<size_t>(end - elements) : std::strlen(elements);
        Str candidate(std::string(elements, size).c_str());
        candidate += "/";
        candidate += name;
        if (fileExists(candidate)) {
            path = candidate;
            return 0;
        }
        if (!end)
            break;
        elements = end + 1;
    }
    path = name;
    return 0;
}

int XnClient::getFileName(const Str& name, Str& out)
{
    CTrace trace("XnClient::getFileName(const Str&, Str&)", "TC09");
    trace.entry();
    if (isRooted(name))
        out = name;
    else
        prependCWD(name, out);
    return 0;
}

int XnClient::prependCWD(const Str& name, Str& out)
{
    CTrace trace("XnClient::prependCWD(const Str&, Str&)", "TC09");
    trace.entry();
    // A relative name is relative to the current directory, as everywhere else.
    std::error_code failed;
    const std::string directory = std::filesystem::current_path(failed).string();
    out = failed ? "" : directory.c_str();
    if (out.isEmpty() || out.ptr()[out.numBytes() - 1] != '/')
        out += "/";
    out += name;
    return 0;
}
