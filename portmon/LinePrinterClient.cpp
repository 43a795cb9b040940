/*
 * Talks to a line-printer daemon with deadlines per exchange. Each public exchange takes one
 * deadline, now() plus the time-out on the steady clock, and the helpers sendAll and
 * receiveAcknowledgement spend what is left of it through left(). waitedOut records whether the
 * last failed wait ran out of time. textBegun carries printable acknowledgement bytes into the
 * next readToEnd. started pairs the sockets' startup with its shutdown in disconnect.
 */
#include "LinePrinterClient.h"

#include "CTrace.h"
#include "EnvironmentSetting.h"
#include "HostAddress.h"
#include "ReceiveDeadline.h"
#include "LPDProtocol.h"
#include "Str.h"
#include "TCPSocket.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// A steady clock, so changes of the wall clock do not move deadlines.
long long now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

} // namespace

long LinePrinterClient::timeoutMilliseconds()
{
    return EnvironmentSetting::selectTimeout(Socket::getSelectTimeout());
}

std::string LinePrinterClient::withinTimeOut()
{
    return "within " + EnvironmentSetting::secondsText(timeoutMilliseconds());
}

std::string LinePrinterClient::daemonAt(const std::string& host, const std::string& port)
{
    return "The line-printer daemon at " + host + ":" + port;
}

std::string LinePrinterClient::notAcceptedInTime(const std::string& host, const std::string& port)
{
    return daemonAt(host, port) + " did not accept the connection " + withinTimeOut();
}

LinePrinterClient::LinePrinterClient() = default;

LinePrinterClient::~LinePrinterClient()
{
    disconnect();
}

void LinePrinterClient::connect(const std::string& hostText, int portNumber)
{
    CTrace trace("LinePrinterClient::connect", "LUMN");
    // Drops any earlier socket and leftover acknowledgement text before a new connection.
    close();
    waitedOut = false;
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
    if (rc < 0 || socket->connectWithin(timeoutMilliseconds()) != 0) {
        // rc < 0 means the socket could not be made; only a made socket whose connect ran out of
        // time counts as waited out.
        waitedOut = rc >= 0 && WSAGetLastError() == WSAETIMEDOUT;
        trace.writeError("cannot connect to the daemon on port", static_cast<int>(port));
        close();
    }
}

bool LinePrinterClient::isConnected() const
{
    return socket && socket->getDescriptor() >= 0;
}

long LinePrinterClient::left(long long deadline)
{
    // A passed deadline gives 0, so select polls instead of waiting: deadline 1000 at now 1250
    // gives 0.
    const long long rest = deadline - now();
    return rest > 0 ? static_cast<long>(rest) : 0;
}

int LinePrinterClient::sendAll(const char* data, long length, long long deadline)
{
    long sent = 0;
    while (sent < length) {
        const long rest = length - sent;
        // A select result other than 1 ends the send; waitedOut says whether the time-out caused
        // it. A failed send below leaves waitedOut unchanged.
        if (winsock::select(socket->getDescriptor(), WSAWaitFor::write, left(deadline)) != 1) {
            waitedOut = WSAGetLastError() == WSAETIMEDOUT;
            return -1;
        }
        // Partial sends continue from where they stopped: 40000 bytes go out as 16384, 16384 and
        // 7232 when each send takes a full piece.
        const int n = socket->send(data + sent, rest < blockSize ? static_cast<int>(rest) : blockSize);
        if (n <= 0)
            return -1;
        sent += n;
    }
    return 0;
}

int LinePrinterClient::sendByte(char byte, long long deadline)
{
    return sendAll(&byte, 1, deadline);
}

int LinePrinterClient::sendLine(char code, const std::string& text, long long deadline)
{
    // The 2 counts the code byte and the line feed, so text of at most 510 characters fits
    // commandLimit 512.
    if (!isConnected() || text.size() + 2 > commandLimit)
        return -1;
    std::string line(1, code);
    line += text;
    line += '\n';
    return sendAll(line.data(), static_cast<long>(line.size()), deadline);
}

int LinePrinterClient::command(char code, const std::string& text)
{
    return sendLine(code, text, now() + timeoutMilliseconds());
}

int LinePrinterClient::receiveAcknowledgement(long long deadline)
{
    if (!isConnected())
        return -1;
    char byte = 0;
    const int rc = socket->receiveWithin(&byte, 1, left(deadline));
    // A daemon that closed instead of answering has not accepted anything.
    if (rc <= 0) {
        waitedOut = rc < 0 && WSAGetLastError() == WSAETIMEDOUT;
        return -1;
    }
    // Printable bytes (0x20 to 0x7E) start a refusal text and are kept for readToEnd.
    if (byte >= 0x20 && byte < 0x7f)
        textBegun += byte;
    // Returned unsigned, so a byte 0xFF gives 255 and never reads as the -1 of a failure.
    return static_cast<unsigned char>(byte);
}

int LinePrinterClient::acknowledgement()
{
    return receiveAcknowledgement(now() + timeoutMilliseconds());
}

int LinePrinterClient::commandAcknowledged(char code, const std::string& text)
{
    const long long deadline = now() + timeoutMilliseconds();
    // A send failure is returned as it is, and no acknowledgement is awaited.
    if (const int rc = sendLine(code, text, deadline))
        return rc;
    return receiveAcknowledgement(deadline);
}

int LinePrinterClient::receiveJob(const std::string& queue)
{
    return commandAcknowledged('\x02', queue);
}

int LinePrinterClient::subCommand(char code, long count, const std::string& name)
{
    if (!isConnected())
        return -1;
    // The subcommand text is the count and the name: 1200 and "dfA" give "1200 dfA".
    return commandAcknowledged(code, std::to_string(count) + " " + name);
}

int LinePrinterClient::sendDataFile(const std::string& path, long size)
{
    CTrace trace("LinePrinterClient::sendDataFile", "LUMN");
    // Announces the size first; if that is not acknowledged with 0, the file is never opened.
    if (const int rc = subCommand('\x03', size, path))
        return rc;
    bool notRegular = false;
    std::FILE* file = LPDProtocol::openUpload(path.c_str(), notRegular);
    if (!file) {
        // The daemon waits for the announced bytes: tell it the file is not coming.
        trace.writeError("cannot open the data file:", path.c_str());
        sendByte('\x01', now() + timeoutMilliseconds());
        return -1;
    }
    // The file is read in large steps, unbuffered, and goes out in blocks of blockSize, each
    // within one time-out; the socket's own send limit bounds a send the daemon stops taking.
    const long readSize = static_cast<long>(readBlocks) * blockSize;
    std::vector<char> block(static_cast<size_t>(readSize));
    // Buffering must be turned off before the first read of the stream.
    std::setvbuf(file, nullptr, _IONBF, 0);
    socket->limitSendWait();
    const long timeout = timeoutMilliseconds();
    long sent = 0;
    // Never more than announced: a file that grew meanwhile would run into the next command.
    while (sent < size) {
        // With the 1 MiB read size (64 × 16384), a file of 2,500,000 bytes is read as 1048576,
        // 1048576 and 402848 bytes.
        const long want = size - sent < readSize ? size - sent : readSize;
        const size_t got = std::fread(block.data(), 1, static_cast<size_t>(want), file);
        if (got == 0)
            break;
        for (long at = 0; at < static_cast<long>(got); at += blockSize) {
            const long rest = static_cast<long>(got) - at;
            const long piece = rest < blockSize ? rest : blockSize;
            trace.value("data block:", piece);
            // Each block gets a fresh deadline, so a large file may take longer than one time-out
            // overall, but no single block may.
            if (sendAll(block.data() + at, piece, now() + timeout) != 0) {
                std::fclose(file);
                return -1;
            }
        }
        sent += static_cast<long>(got);
    }
    std::fclose(file);
    const long long deadline = now() + timeout;
    if (sent != size) {
        trace.writeError("the data file is shorter than announced:", path.c_str());
        sendByte('\x01', deadline);
        return -1;
    }
    // The closing NUL and its acknowledgement share one deadline.
    if (sendByte('\0', deadline) != 0)
        return -1;
    return receiveAcknowledgement(deadline);
}

int LinePrinterClient::sendControlFile(const std::string& name, const std::string& text)
{
    const long length = static_cast<long>(text.size());
    if (const int rc = subCommand('\x02', length, name))
        return rc;
    const long long deadline = now() + timeoutMilliseconds();
    // Text, closing NUL and acknowledgement share one deadline.
    if (sendAll(text.data(), length, deadline) != 0 || sendByte('\0', deadline) != 0)
        return -1;
    return receiveAcknowledgement(deadline);
}

int LinePrinterClient::queueState(const std::string& queue, const std::string& list,
                                  std::string& reply)
{
    const int rc = command('\x04', list.empty() ? queue : queue + " " + list);
    if (rc != 0)
        return rc;
    // A listing the time-out cut short is no answer to rely on.
    return readToEnd(reply, queueStateLimit) < 0 && waitedOut ? -1 : 0;
}

int LinePrinterClient::readToEnd(std::string& reply, size_t limit, bool wait)
{
    if (!isConnected())
        return -1;
    // A long listing sent steadily arrives whole; one that drips or stops ends by the time-out.
    ReceiveDeadline deadline(timeoutMilliseconds());
    // Text kept by an acknowledgement comes first, cut to the room left: with limit 4096 and 4095
    // bytes already in reply, one byte of it is kept.
    reply += textBegun.substr(0, limit > reply.size() ? limit - reply.size() : 0);
    textBegun.clear();
    std::vector<char> block(blockSize);
    int rc = 0;
    while (reply.size() < limit) {
        const size_t room = limit - reply.size();
        const int want = room < static_cast<size_t>(blockSize) ? static_cast<int>(room) : blockSize;
        // Without wait, the receive does not wait, so only bytes already arrived are read.
        rc = socket->receiveWithin(block.data(), want, wait ? deadline.left() : 0);
        if (rc > 0) {
            // Bytes that came too slowly are kept, and end the read as a silence would.
            reply.append(block.data(), static_cast<size_t>(rc));
            if (!wait || deadline.arrived(rc))
                continue;
            waitedOut = true;
            return -1;
        }
        const bool silence = rc < 0 && WSAGetLastError() == WSAETIMEDOUT;
        // A silence before the deadline expires is waited through again.
        if (wait && silence && !deadline.expired())
            continue;
        // A read that did not wait leaves waitedOut as the earlier step set it.
        if (wait)
            waitedOut = silence;
        break;
    }
    // The result is 0 when the daemon closed, below 0 on failure or time-out, and the last
    // positive count when the limit was reached.
    return rc;
}

void LinePrinterClient::finishSending()
{
    // Shuts down only the sending side, so the daemon's reply can still be read.
    if (isConnected())
        winsock::shutdown(socket->getDescriptor(), SD_SEND);
}

void LinePrinterClient::close()
{
    if (socket)
        socket->close();
    socket.reset();
    // Old acknowledgement text must not start the reply of a next connection.
    textBegun.clear();
}

void LinePrinterClient::disconnect()
{
    close();
    // The sockets' shutdown runs only after a successful startup, once per startup.
    if (started)
        TCPSocket::shutdownWIN32Sockets();
    started = false;
}
