/*
 * Writes events and received texts under one directory, or nothing when that directory is empty.
 * The mutex serializes connection numbering and log appends made from the simulator's connection
 * threads, so lines from different connections never interleave.
 */
#include "SimRecorder.h"

#include <cstdio>
#include <fstream>

SimRecorder::SimRecorder(std::string directory) : directory(std::move(directory)) {}

// Pre-increment numbers from 1; the count goes on even when nothing is recorded.
int SimRecorder::nextConnection()
{
    std::lock_guard<std::mutex> guard(mutex);
    return ++connections;
}

void SimRecorder::log(const std::string& line)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (directory.empty())
        return;
    // Opened per line so a test reading the log while the simulator runs sees whole lines.
    std::ofstream out(directory + "/log", std::ios::app | std::ios::binary);
    out << line << '\n';
}

std::string SimRecorder::path(const std::string& name) const
{
    return directory.empty() ? std::string() : directory + "/" + name;
}

void SimRecorder::writeFile(const std::string& name, const std::string& bytes)
{
    if (directory.empty())
        return;
    // Truncates, so a second write under the same name replaces the first.
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
