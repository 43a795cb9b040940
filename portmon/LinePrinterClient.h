// The monitor's own client of a plain line-printer daemon: one TCP connection that receives a
// job (one data file, one control file), or that asks for the queue state. Apart from the
// client library's request framing, which talks to the print server with frames of its own.
//
// Every wait for the daemon is bounded by the client's time-out (timeoutMilliseconds): the
// connect, and each exchange as a whole (a command line with its acknowledgement, a block of
// the data file, the end of a file with its acknowledgement), so a daemon that stalls or never
// accepts the connection cannot hold the spooler's thread for longer than that. A reply read to
// its end may take longer while it keeps coming, but not by dripping (readToEnd).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class TCPSocket;

class LinePrinterClient
{
public:
    // Data and control files go out in sends of at most this many bytes; the reply is read in
    // receives of this size.
    static constexpr int blockSize = 16384;
    // Blocks read from the data file at once before they go out one by one.
    static constexpr int readBlocks = 64;
    // A command line (code byte, text, line feed) is at most this long.
    static constexpr int commandLimit = 512;
    // What a queue state keeps of the daemon's text; a list of queues stays far below it.
    static constexpr size_t queueStateLimit = 1024 * 1024;

    // The time-out: "SELECTTIMEOUT" in seconds when it is set and understood (as for the server
    // check), else the sockets' select time-out (`Socket::setSelectTimeout`).
    static long timeoutMilliseconds();
    // The time-out as a message says it: "within 2 s".
    static std::string withinTimeOut();
    // The daemon as a message names it: "The line-printer daemon at HOST:PORT".
    static std::string daemonAt(const std::string& host, const std::string& port);
    // A connect that the time-out ended, as a message says it: "The line-printer daemon at
    // HOST:PORT did not accept the connection within 2 s".
    static std::string notAcceptedInTime(const std::string& host, const std::string& port);

    LinePrinterClient();
    LinePrinterClient(const LinePrinterClient&) = delete;
    LinePrinterClient& operator=(const LinePrinterClient&) = delete;
    ~LinePrinterClient();

    // A failed connect (also one that took longer than the time-out) leaves no socket.
    void connect(const std::string& host, int port);
    bool isConnected() const;
    // Whether the last wait for the daemon ended by the time-out rather than by its answer.
    bool timedOut() const { return waitedOut; }

    // One line: the code byte, the text, a line feed. 0, or -1 when the line is longer than
    // commandLimit or the send fails.
    int command(char code, const std::string& text);
    // The one byte the daemon answers with; -1 when the daemon closed, failed or kept silent.
    // A printable byte is the first of a text some daemons refuse with instead of a code: it
    // is kept, and the reply read next begins with it.
    int acknowledgement();
    // The command and its acknowledgement, within one time-out.
    int commandAcknowledged(char code, const std::string& text);
    int receiveJob(const std::string& queue);
    // 0 when the daemon took all of the file's size bytes.
    int sendDataFile(const std::string& path, long size);
    int sendControlFile(const std::string& name, const std::string& text);
    // The long form; list may be empty. The command's result; the reply is read to its end
    // (at most queueStateLimit bytes), and -1 (timedOut) when the time-out ended it.
    int queueState(const std::string& queue, const std::string& list, std::string& reply);
    // Appends what the daemon sends until it closes, fails or keeps silent for the time-out,
    // or until `limit` bytes were kept (the rest is not read); a stretch of the time-out that
    // brings less than ReceiveDeadline::leastProgress bytes ends it as a silence would. With `wait`
    // false only what has come already. The last receive result, below 0 after the time-out
    // (timedOut then tells).
    int readToEnd(std::string& reply, size_t limit, bool wait = true);
    // Tells the daemon that nothing more comes, so it finishes and closes; the reply can still
    // be read.
    void finishSending();

    void close();
    void disconnect();

private:
    // Sends all of data before the deadline (a steady-clock time in milliseconds).
    int sendAll(const char* data, long length, long long deadline);
    int receiveAcknowledgement(long long deadline);
    int sendLine(char code, const std::string& text, long long deadline);
    int subCommand(char code, long count, const std::string& name);
    int sendByte(char byte, long long deadline);
    long left(long long deadline);

    std::string host;
    unsigned short port = 0;
    std::unique_ptr<TCPSocket> socket;
    bool started = false;
    bool waitedOut = false;
    // What an acknowledgement took of the daemon's text, for the reply.
    std::string textBegun;
};
