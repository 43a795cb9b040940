// What the simulator received, kept where tests can read it: a directory with one log file
// ("log", one line per event, in order) and one file per request text and per upload.
#pragma once

#include <mutex>
#include <string>

class SimRecorder
{
public:
    // An empty directory records nothing.
    explicit SimRecorder(std::string directory);

    // Whether anything is recorded.
    bool records() const { return !directory.empty(); }
    // Numbers connections from 1 in the order they were accepted.
    int nextConnection();
    void log(const std::string& line);
    // Full path of a record file; empty when nothing is recorded.
    std::string path(const std::string& name) const;
    void writeFile(const std::string& name, const std::string& bytes);

private:
    std::string directory;
    std::mutex mutex;
    int connections = 0;
};
