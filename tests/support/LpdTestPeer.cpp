/*
 * Serves scripted connections on a thread of its own. The constructor opens the listener, learns
 * its port and starts serve(), which accepts one connection at a time, wraps it in the library's
 * server side and runs the script. The test's thread and the script share isReleased, accepted and
 * failures under the mutex. release() wakes stall() and ends the accept wait, and finish()
 * releases, joins and returns the failures.
 */
#include "LpdTestPeer.h"

#include "WinSock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{

const long peerWait = 5000;

} // namespace

LpdTestPeer::LpdTestPeer(Script run, int connections) : script(std::move(run))
{
    int rc = -1;
    listener = std::make_unique<TCPSocket>(rc, 0, 0);
    sockaddr_in address{};
    int length = sizeof address;
    // On any setup failure only the failure is recorded: no thread starts, port() stays 0 and
    // finish() returns that failure.
    if (rc < 0 || listener->bind() != 0 || listener->listen(5) != 0 ||
        winsock::getsockname(listener->getDescriptor(), reinterpret_cast<sockaddr*>(&address),
                             &length) != 0) {
        failures.push_back("peer cannot listen");
        return;
    }
    listenPort = ntohs(address.sin_port);
    thread = std::thread([this, connections] { serve(connections); });
}

LpdTestPeer::~LpdTestPeer()
{
    // The thread is joined before the listener closes, since serve() polls it.
    finish();
    listener->close();
}

std::vector<std::string> LpdTestPeer::finish()
{
    release();
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> guard(mutex);
    return failures;
}

int LpdTestPeer::served()
{
    std::lock_guard<std::mutex> guard(mutex);
    return accepted;
}

void LpdTestPeer::serve(int connections)
{
    for (int i = 0; i < connections; ++i) {
        for (;;) {
            // Waits in 20 ms slices so that a release while no client connects is seen within one
            // slice; a select error ends serving.
            const int ready = winsock::select(listener->getDescriptor(), WSAWaitFor::read, 20);
            if (ready == 1)
                break;
            std::lock_guard<std::mutex> guard(mutex);
            if (ready < 0 || isReleased)
                return;
        }
        if (listener->accept(peerSocket) < 0) {
            fail("accept failed");
            return;
        }
        {
            std::lock_guard<std::mutex> guard(mutex);
            ++accepted;
        }
        int status = 0;
        serverSide = std::make_unique<LPDProtocol>(status, &peerSocket, nullptr, nullptr);
        script(*this, i);
        // The protocol object goes before the socket it was built on is closed.
        serverSide.reset();
        peerSocket.close();
    }
}

bool LpdTestPeer::receiveRequest(std::string* text)
{
    int command = 0;
    char* received = nullptr;
    // Only command 0x02 is taken as a request; the control file is freed on both paths.
    if (serverSide->receiveLPDCommand(command) != 0 || command != 0x02 ||
        serverSide->receiveControlFile(received) != 0 || serverSide->receiveAck() != 0) {
        delete[] received;
        fail("request");
        return false;
    }
    if (text != nullptr)
        *text = received;
    delete[] received;
    return true;
}

bool LpdTestPeer::expect(const std::string& bytes, const char* what)
{
    const std::string got = receive(static_cast<int>(bytes.size()));
    if (got == bytes)
        return true;
    std::string shown;
    char digits[4];
    for (unsigned char c : got) {
        // Each byte shows as two hex digits and a space, so got "\x02\x0A" gives "02 0A "; digits
        // holds those three characters and the NUL.
        std::snprintf(digits, sizeof digits, "%02X ", c);
        shown += digits;
    }
    fail(std::string(what) + ": got " + shown);
    return false;
}

std::string LpdTestPeer::receive(int count)
{
    std::string got;
    char block[4096];
    // Returns fewer than count bytes when a wait of peerWait passes without data or the client
    // closes; reads at most 4096 bytes at a time.
    while (static_cast<int>(got.size()) < count) {
        const int want = count - static_cast<int>(got.size());
        // The peer waits longer than the client's short time-outs, so that what a client sends
        // when its own wait ends still arrives.
        if (winsock::select(peerSocket.getDescriptor(), WSAWaitFor::read, peerWait) != 1)
            break;
        const int n = peerSocket.receive(block, want < 4096 ? want : 4096);
        if (n < 1)
            break;
        got.append(block, n);
    }
    return got;
}

std::string LpdTestPeer::receiveLine()
{
    std::string line;
    // Byte by byte, so nothing past the line feed is consumed.
    for (std::string byte = receive(1); !byte.empty(); byte = receive(1)) {
        line += byte;
        if (byte == "\n")
            break;
    }
    return line;
}

std::string LpdTestPeer::receiveFile()
{
    const std::string header = receiveLine();
    send(hex("00"));
    // The header is a command byte, then the size in decimal: "\x03" "12 a.txt\n" gives 12, so 13
    // bytes are read and the end byte cut off. A header of one byte or none gives size 0.
    const long size = header.size() > 1 ? std::strtol(header.c_str() + 1, nullptr, 10) : 0;
    const std::string body = receive(static_cast<int>(size) + 1);
    return body.substr(0, static_cast<size_t>(size));
}

void LpdTestPeer::send(const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const int n = peerSocket.send(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n < 1) {
            fail("peer send failed");
            return;
        }
        sent += n;
    }
}

void LpdTestPeer::stall()
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a release that came before the wait and spurious wake-ups.
    released.wait(lock, [this] { return isReleased; });
}

bool LpdTestPeer::releasedWithin(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return released.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [this] { return isReleased; });
}

void LpdTestPeer::release()
{
    std::lock_guard<std::mutex> guard(mutex);
    // notify_all wakes every waiter; serve() sees the flag at its next slice.
    isReleased = true;
    released.notify_all();
}

void LpdTestPeer::closeConnection()
{
    peerSocket.close();
}

void LpdTestPeer::fail(const std::string& failure)
{
    std::lock_guard<std::mutex> guard(mutex);
    failures.push_back(failure);
}

void LpdTestPeer::playShortExchange(const std::string& request, const std::string& path,
                                    const std::string& content)
{
    expect(hex("02 0A"), "receive-job");
    send(hex("00"));
    expect("\x02" + wireInt(static_cast<long>(request.size())) + " cfa\n", "control-file header");
    send(hex("00"));
    expect(request, "request text");
    send(hex("00"));
    expect(hex("00"), "end of request");
    send(hex("00 00 00 01 00 00 00 05 0A 00"));
    expect(hex("00"), "ack of output header");
    send("hello");
    expect(hex("00"), "ack of output text");
    send(hex("00 00 00 03 00 00 00 05 20") + "a.txt\n");
    expect(hex("00"), "ack of file request");
    expect("\x03" + wireInt(static_cast<long>(content.size())) + " " + path + "\n",
           "data-file header");
    send(hex("00"));
    expect(content, "file content");
    send(hex("00"));
    send(hex("00 00 00 00"));
    expect(hex("00"), "ack of end");
}

std::string LpdTestPeer::hex(const char* text)
{
    std::string bytes;
    unsigned value = 0;
    int digits = 0;
    // Characters other than hex digits are skipped, so "020A" and "02 0A" give the same two bytes;
    // an odd last digit is dropped.
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            continue;
        value = value * 16 + digit;
        if (++digits == 2) {
            bytes.push_back(static_cast<char>(value));
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}

std::string LpdTestPeer::wireInt(long value)
{
    // Most significant byte first, low 32 bits only: 300 gives 00 00 01 2C, and -1 gives FF FF FF
    // FF.
    const auto v = static_cast<unsigned long>(value);
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}
