/*
 * Hands frames of big-endian length-prefixed text entries to a running simulator: frame builds the
 * body from entries and puts a header before it, and send writes the bytes to a file in the
 * simulator's folder and names that file to it over loopback.
 */
#include "EventFrames.h"

#include "SimulatorProcess.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace EventFrames
{

std::string be16(unsigned v)
{
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string be32(unsigned long v)
{
    return be16((v >> 16) & 0xFFFF) + be16(v & 0xFFFF);
}

std::string entry(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    // Text of at least 0x8000 bytes is cut into 32767-byte pieces, each marked 0x8000; for 40000
    // bytes that is one marked piece, then 7233 after its own length.
    while (text.size() - at >= 0x8000) {
        out += be16(0x8000) + text.substr(at, 32767);
        at += 32767;
    }
    return out + be16(static_cast<unsigned>(text.size() - at)) + text.substr(at);
}

std::string frame(const std::vector<std::string>& texts, bool longHeader)
{
    std::string body;
    for (const std::string& text : texts)
        body += entry(text);
    if (longHeader)
        return "\x01" + be16(0x8000) + be32(body.size() + 7) + body;
    return rawFrame(body);
}

std::string rawFrame(const std::string& body)
{
    // The length counts the body and the 3 header bytes.
    return "\x01" + be16(static_cast<unsigned>(body.size() + 3)) + body;
}

int send(const SimulatorProcess& simulator, const std::string& bytes)
{
    // The counter gives each call in the process a file of its own.
    static int files = 0;
    const std::string name = "frames" + std::to_string(++files);
    {
        std::ofstream out(simulator.directory() + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return -1;
    timeval limit{20, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(simulator.port() + 1));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    const std::string line = "send " + name + "\n";
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::send(s, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
        char c = 0;
        while (::recv(s, &c, 1, 0) == 1 && c != '\n')
            answer += c;
    }
    ::close(s);
    // Gives the count after "sent ", or -1 when connecting, sending or the answer fails.
    return answer.rfind("sent ", 0) == 0 ? std::stoi(answer.substr(5)) : -1;
}

} // namespace EventFrames
