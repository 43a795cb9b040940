// The monitor's own client of a plain line-printer daemon: one TCP connection that receives a
// job (one data file, one control file), or that asks for the queue state. Apart from the
// client library's request framing, which talks to the print server with frames of its own.
//
// Every wait for the daemon (sending, an acknowledgement, the reply) ends after the sockets'
// select time-out (`Socket::setSelectTimeout`), so a daemon that stalls cannot hold the
// spooler's thread for ever.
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

    LinePrinterClient();
    LinePrinterClient(const LinePrinterClient&) = delete;
    LinePrinterClient& operator=(const LinePrinterClient&) = delete;
    ~LinePrinterClient();

    // A failed connect leaves no socket.
    void connect(const std::string& host, int port);
    bool isConnected() const;

    // One line: the code byte, the text, a line feed. 0, or -1 when the line is longer than
    // commandLimit or the send fails.
    int command(char code, const std::string& text);
    // The one byte the daemon answers with; -1 when the daemon closed, failed or kept silent.
    int acknowledgement();
    int receiveJob(const std::string& queue);
    // 0 when the daemon took all of the file's size bytes.
    int sendDataFile(const std::string& path, long size);
    int sendControlFile(const std::string& name, const std::string& text);
    // The long form; list may be empty. The command's result; the reply is read to its end
    // (at most queueStateLimit bytes).
    int queueState(const std::string& queue, const std::string& list, std::string& reply);
    // Appends what the daemon sends until it closes, fails or keeps silent, or until `limit`
    // bytes were kept (the rest is not read). The last receive result.
    int readToEnd(std::string& reply, size_t limit);
    // Tells the daemon that nothing more comes, so it finishes and closes; the reply can still
    // be read.
    void finishSending();

    void close();
    void disconnect();

private:
    int sendAll(const char* data, long length);
    int subCommand(char code, long count, const std::string& name);
    int sendByte(char byte);

    std::string host;
    unsigned short port = 0;
    std::unique_ptr<TCPSocket> socket;
    bool started = false;
};
