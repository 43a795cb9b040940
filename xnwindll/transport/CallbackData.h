// Progress of one connection as its caller's progress callback sees it. The caller owns the
// record; the connection writes it just before it calls the callback. An asynchronous
// operation's caller reads it from its own thread while the worker writes it, so each number
// is atomic.
#pragma once

#include <atomic>

class XnClient;

class CallbackData
{
public:
    CallbackData() = default;

    int getState() const { return state; }
    int getCurrentFile() const { return currentFile; }
    int getCurrentPosition() const { return currentPosition; }
    int getFileLength() const { return fileLength; }
    int getObjectCount() const { return objectCount; }

private:
    friend class XnClient;

    std::atomic<int> state{0}; // 1 connected, 2 request sent
    std::atomic<int> currentFile{0};
    std::atomic<int> currentPosition{0};
    std::atomic<int> fileLength{0};
    std::atomic<int> objectCount{0};
};
