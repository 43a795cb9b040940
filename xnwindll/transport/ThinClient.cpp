/*
 * Opens one connection to the host and port of an active TCP binding, wraps it in an LPDProtocol,
 * sends one request as a print job's control file and reads back the output and error messages.
 * The constructor's rc tells whether the socket and protocol exist; while protocol is null, each
 * send answers XN_CANNOT_CONNECT and each wait answers -1. The destructor closes and deletes the
 * socket and deletes the protocol, so neither may be shared.
 */
#include "ThinClient.h"

#include "CTrace.h"
#include "HostAddress.h"
#include "LPDProtocol.h"
#include "Str.h"
#include "TCPSocket.h"
#include "ThinBinding.h"
#include "XnResult.h"

#include <cstring>
#include <memory>
#include <new>

ThinClient::ThinClient(int& rc, ThinBinding& binding) : socket(nullptr), protocol(nullptr)
{
    CTrace trace("ThinClient::ThinClient(int&, ThinBinding&)", "TCLI");
    trace.entry();
    // initSocket may fail after the socket was made (connect failure); the socket is kept and the
    // destructor closes it.
    rc = initSocket(binding);
    if (rc != 0)
        return;
    int status = 0;
    protocol = new (std::nothrow) LPDProtocol(status, socket, nullptr, nullptr);
    if (protocol == nullptr || status != 0) {
        delete protocol;
        protocol = nullptr;
        // Any protocol failure is reported as no memory, and the protocol is dropped so later
        // calls fail at once.
        rc = XN_OUT_OF_MEMORY;
    }
}

ThinClient::~ThinClient()
{
    if (socket != nullptr) {
        socket->close();
        delete socket;
    }
    delete protocol;
}

int ThinClient::initSocket(ThinBinding& binding)
{
    CTrace trace("int ThinClient::initSocket(ThinBinding&)", "TCLI");
    trace.entry();
    if (!(binding.getType() == "FSTA"))
        return XN_CANNOT_CONNECT;
    Str host = binding.getHost();
    const Str portText = binding.getPort();
    HostAddress address;
    char* bytes = nullptr;
    long length = 0;
    if (Socket::getHostAddress(host, address, bytes, length) != 0)
        return XN_NO_HOST_ADDRESS;
    int port = 0;
    // A port that is not a number becomes 0.
    if (!portText.intVal(port))
        port = 0;
    int rc = -1;
    socket = new (std::nothrow) TCPSocket(rc, port, bytes, length);
    if (socket == nullptr)
        return XN_OUT_OF_MEMORY;
    if (rc < 0) {
        delete socket;
        socket = nullptr;
        return XN_SOCKET_NOT_CREATED;
    }
    // Plain connect waits without a time limit.
    if (socket->connect() != 0)
        return XN_CANNOT_CONNECT;
    return 0;
}

int ThinClient::sendCommand(char* text, long length)
{
    CTrace trace("int ThinClient::sendCommand(char*, long)", "TCLI");
    trace.entry();
    // The steps run in order and stop at the first failure: receive-job command, control-file
    // header of `length` named "cfa", the request bytes, then the acknowledgement.
    if (protocol == nullptr || protocol->sendReceiveJob() != 0 ||
        protocol->sendReceiveControlFile(length, "cfa") != 0 ||
        protocol->sendBuffer(length, text) != 0 || protocol->sendAck() != 0)
        return XN_CANNOT_CONNECT;
    return 0;
}

int ThinClient::waitForResponse(Str& out, Str& error)
{
    CTrace trace("int ThinClient::waitForResponse(Str&, Str&)", "TCLI");
    trace.entry();
    if (protocol == nullptr)
        return -1;
    LPDMessage_t type;
    char area[LPDProtocol::nameAreaSize];
    if (protocol->receiveMessage(type, area) != 0)
        return -1;
    if (type == END_OF_RESPONSE)
        return 0;
    if (type != WRITE_OUT && type != WRITE_ERROR)
        return -1;
    int length;
    // The first sizeof(int) bytes of the name area hold the length of the text that follows.
    std::memcpy(&length, area, sizeof length);
    std::unique_ptr<char[]> text(new (std::nothrow) char[length + 1]);
    if (text == nullptr || protocol->receiveBuffer(text.get(), length) != 0)
        return -1;
    // The buffer has one byte more than the text, so the terminator fits after length bytes.
    text[length] = '\0';
    (type == WRITE_OUT ? out : error) = text.get();
    return type;
}

int ThinClient::getResponse(Str& out, Str& error)
{
    CTrace trace("int ThinClient::getResponse(Str&, Str&)", "TCLI");
    trace.entry();
    int rc;
    do {
        Str someOut, someError;
        rc = waitForResponse(someOut, someError);
        out += someOut;
        error += someError;
    } while (rc >= 1);
    return error.isEmpty() ? 0 : 1;
}

int ThinClient::sendBuffer(char* data, long length)
{
    if (protocol == nullptr)
        return XN_CANNOT_CONNECT;
    return protocol->sendDataBlock(data, length);
}
