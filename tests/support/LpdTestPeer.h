#pragma once

#include "LPDProtocol.h"
#include "TCPSocket.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An in-process server for request-connection tests: it listens on a loopback port, accepts
// connections one after another and runs a script on each, on its own thread. The script
// speaks through the library's own server side (`protocol()`) or, to inject faults, in raw
// bytes: refusals, unknown message types, split headers, lengths no server should send, a
// peer that closes or stalls mid-exchange.
class LpdTestPeer
{
public:
    using Script = std::function<void(LpdTestPeer& peer, int connection)>;

    // Serves up to `connections` connections with the script, until finished.
    explicit LpdTestPeer(Script script, int connections = 1);
    LpdTestPeer(const LpdTestPeer&) = delete;
    LpdTestPeer& operator=(const LpdTestPeer&) = delete;
    // Releases a stalled script and waits for the peer to finish.
    ~LpdTestPeer();

    int port() const { return listenPort; }
    // Stops accepting once no connection is waiting and waits for the peer; the failures the
    // scripts recorded.
    std::vector<std::string> finish();
    // Connections accepted so far.
    int served();

    // For scripts, on the peer's thread.
    LPDProtocol& protocol() { return *serverSide; }
    TCPSocket& connection() { return peerSocket; }
    // Takes the client's request through the server side (receive-job, control file, the
    // client's end byte); records a failure and gives false when it does not arrive whole.
    bool receiveRequest(std::string* text = nullptr);
    // Reads exactly as many bytes as `bytes` holds and records a failure when they differ.
    bool expect(const std::string& bytes, const char* what);
    std::string receive(int count);
    // One line of the client's, up to and with its line feed (less when the client stops).
    std::string receiveLine();
    // A data or control file of a job: its header line, the acknowledgement, then the bytes
    // the header counts and the end byte. The bytes (fewer when the client stops).
    std::string receiveFile();
    void send(const std::string& bytes);
    // Waits until the test calls release (or the peer is destroyed).
    void stall();
    // Waits up to the given time for the release; true once released.
    bool releasedWithin(int milliseconds);
    void closeConnection();
    void fail(const std::string& failure);
    // Plays one request and a short response in raw bytes, checking every byte the client
    // sends: `request` as control file "cfa", the output text "hello", a request for the file
    // "a.txt" which the client answers with `path` and its `content`, then the end.
    void playShortExchange(const std::string& request, const std::string& path,
                           const std::string& content);

    // For the test's thread.
    void release();

    // Bytes from hexadecimal text such as "02 0A".
    static std::string hex(const char* text);
    // A 4-byte big-endian wire integer.
    static std::string wireInt(long value);

private:
    void serve(int connections);

    Script script;
    std::unique_ptr<TCPSocket> listener;
    TCPSocket peerSocket;
    std::unique_ptr<LPDProtocol> serverSide;
    int listenPort = 0;
    std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
    int accepted = 0;
    std::vector<std::string> failures;
    std::thread thread;
};
