#include "LinePrinterClient.h"

#include "CTrace.h"
#include "HostAddress.h"
#include "LPDProtocol.h"
#include "Str.h"
#include "TCPSocket.h"

#include <cstdio>
#include <vector>

LinePrinterClient::LinePrinterClient() = default;

LinePrinterClient::~LinePrinterClient()
{
    disconnect();
}

void LinePrinterClient::connect(const std::string& hostText, int portNumber)
{
    CTrace trace("LinePrinterClient::connect", "LUMN");
    close();
    host = hostText;
    port = static_cast<unsigned short>(portNumber);
    if (!started)
        started = TCPSocket::initWIN32Sockets() == 0;
    Str name(host.c_str());
    HostAddress address;
    char* bytes = nullptr;
    long length = 0;
    if (Socket::getHostAddress(name, address, bytes, length) != 0) {
        trace.writeError("no address for the host:", host.c_str());
        return;
    }
    int rc = -1;
    socket = std::make_unique<TCPSocket>(rc, port, bytes, static_cast<int>(length));
    if (rc < 0 || socket->connect() != 0) {
        trace.writeError("cannot connect to the daemon on port", static_cast<int>(port));
        close();
    }
}

bool LinePrinterClient::isConnected() const
{
    return socket && socket->getDescriptor() >= 0;
}

int LinePrinterClient::sendAll(const char* data, long length)
{
    long sent = 0;
    while (sent < length) {
        const long rest = length - sent;
        const int n = socket->selectAndSend(data + sent,
                                            rest < blockSize ? static_cast<int>(rest) : blockSize);
        if (n <= 0)
            return -1;
        sent += n;
    }
    return 0;
}

int LinePrinterClient::sendByte(char byte)
{
    return sendAll(&byte, 1);
}

int LinePrinterClient::command(char code, const std::string& text)
{
    if (!isConnected() || text.size() + 2 > commandLimit)
        return -1;
    std::string line(1, code);
    line += text;
    line += '\n';
    return sendAll(line.data(), static_cast<long>(line.size()));
}

int LinePrinterClient::acknowledgement()
{
    if (!isConnected())
        return -1;
    char byte = 0;
    const int rc = socket->selectAndReceive(&byte, 1);
    // A daemon that closed instead of answering has not accepted anything.
    if (rc <= 0)
        return -1;
    return static_cast<unsigned char>(byte);
}

int LinePrinterClient::receiveJob(const std::string& queue)
{
    if (const int rc = command('\x02', queue))
        return rc;
    return acknowledgement();
}

int LinePrinterClient::subCommand(char code, long count, const std::string& name)
{
    if (!isConnected())
        return -1;
    std::string line(1, code);
    line += std::to_string(count);
    line += ' ';
    line += name;
    line += '\n';
    if (sendAll(line.data(), static_cast<long>(line.size())) != 0)
        return -1;
    return acknowledgement();
}

int LinePrinterClient::sendDataFile(const std::string& path, long size)
{
    CTrace trace("LinePrinterClient::sendDataFile", "LUMN");
    if (const int rc = subCommand('\x03', size, path))
        return rc;
    bool notRegular = false;
    std::FILE* file = LPDProtocol::openUpload(path.c_str(), notRegular);
    if (!file) {
        // The daemon waits for the announced bytes: tell it the file is not coming.
        trace.writeError("cannot open the data file:", path.c_str());
        sendByte('\x01');
        return -1;
    }
    // The file is read in large steps, unbuffered, and goes out in sends of blockSize, each
    // waiting for room by itself rather than after a wait asked for before it.
    const long readSize = static_cast<long>(readBlocks) * blockSize;
    std::vector<char> block(static_cast<size_t>(readSize));
    std::setvbuf(file, nullptr, _IONBF, 0);
    socket->limitSendWait();
    long sent = 0;
    // Never more than announced: a file that grew meanwhile would run into the next command.
    while (sent < size) {
        const long want = size - sent < readSize ? size - sent : readSize;
        const size_t got = std::fread(block.data(), 1, static_cast<size_t>(want), file);
        if (got == 0)
            break;
        for (long at = 0; at < static_cast<long>(got);) {
            const long rest = static_cast<long>(got) - at;
            const int piece = rest < blockSize ? static_cast<int>(rest) : blockSize;
            trace.value("data block:", static_cast<long>(piece));
            const int n = socket->send(block.data() + at, piece);
            if (n <= 0) {
                std::fclose(file);
                return -1;
            }
            at += n;
        }
        sent += static_cast<long>(got);
    }
    std::fclose(file);
    if (sent != size) {
        trace.writeError("the data file is shorter than announced:", path.c_str());
        sendByte('\x01');
        return -1;
    }
    if (sendByte('\0') != 0)
        return -1;
    return acknowledgement();
}

int LinePrinterClient::sendControlFile(const std::string& name, const std::string& text)
{
    const long length = static_cast<long>(text.size());
    if (const int rc = subCommand('\x02', length, name))
        return rc;
    if (sendAll(text.data(), length) != 0 || sendByte('\0') != 0)
        return -1;
    return acknowledgement();
}

int LinePrinterClient::queueState(const std::string& queue, const std::string& list,
                                  std::string& reply)
{
    const int rc = command('\x04', list.empty() ? queue : queue + " " + list);
    if (rc == 0)
        readToEnd(reply, queueStateLimit);
    return rc;
}

int LinePrinterClient::readToEnd(std::string& reply, size_t limit)
{
    if (!isConnected())
        return -1;
    std::vector<char> block(blockSize);
    int rc = 0;
    while (reply.size() < limit) {
        const size_t room = limit - reply.size();
        const int want = room < static_cast<size_t>(blockSize) ? static_cast<int>(room) : blockSize;
        rc = socket->selectAndReceive(block.data(), want);
        if (rc <= 0)
            break;
        reply.append(block.data(), static_cast<size_t>(rc));
    }
    return rc;
}

void LinePrinterClient::finishSending()
{
    if (isConnected())
        winsock::shutdown(socket->getDescriptor(), SD_SEND);
}

void LinePrinterClient::close()
{
    if (socket)
        socket->close();
    socket.reset();
}

void LinePrinterClient::disconnect()
{
    close();
    if (started)
        TCPSocket::shutdownWIN32Sockets();
    started = false;
}
