// Progress of one connection as its caller's progress callback sees it. The caller owns the
// record; the connection writes it just before it calls the callback.
#pragma once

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

    int state = 0; // 1 connected, 2 request sent
    int currentFile = 0;
    int currentPosition = 0;
    int fileLength = 0;
    int objectCount = 0;
};
