/*
 * Wraps the simulator for job tests and decodes its records. uploads() joins each upload log line
 * with the record file it names, and requests() and lastRequest() pass on its request texts. Free
 * helpers split a request into lines, make test bytes and list a printer's queue through the
 * library.
 */
#include "JobSimulator.h"

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "ObjectItems.h"
#include "SimpleStorage.h"
#include "Str.h"
#include "XnJob.h"
#include "XnObject.h"
#include "XnPrinter.h"

namespace
{

std::string field(const std::string& line, const std::string& key)
{
    return SimulatorProcess::logField(line, key);
}

} // namespace

JobSimulator::JobSimulator(const std::string& objects) : sim({"--objects", objects}) {}

bool JobSimulator::start()
{
    if (!sim.start())
        return false;
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), sim.port());
    return true;
}

std::string JobSimulator::clientFile(const std::string& name, const std::string& bytes) const
{
    files.write(name, bytes);
    return files.path(name);
}

std::vector<JobSimulator::Upload> JobSimulator::uploads() const
{
    std::vector<Upload> out;
    // Each log line starting with "upload " gives one Upload, in log order; its bytes are read
    // from the record that its file field names.
    for (const std::string& line : sim.log()) {
        if (line.rfind("upload ", 0) == 0)
            out.push_back({field(line, "kind"), field(line, "name"),
                           sim.readRecord(field(line, "file")), field(line, "blocks")});
    }
    return out;
}

std::vector<std::pair<int, std::string>> JobSimulator::requests() const
{
    return sim.requests();
}

std::string JobSimulator::lastRequest(int code) const
{
    std::string last;
    // Every match overwrites last, so the latest request of that code wins; no match leaves it
    // empty.
    for (const auto& [number, text] : requests())
        if (number == code)
            last = text;
    return last;
}

std::vector<std::string> operationLines(const std::string& request)
{
    std::vector<std::string> out;
    // The first four bytes are skipped and one trailing NUL is dropped; a request of four bytes or
    // fewer gives no lines.
    std::string text = request.size() > 4 ? request.substr(4) : std::string();
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("zD", 0) == 0 || line.rfind("zI", 0) == 0 ||
            line.rfind("zx1.3.57.0.4.2.7.0.5", 0) == 0 ||
            line.rfind("zx1.3.57.0.4.3.7.0.1=", 0) == 0)
            continue;
        out.push_back(line);
    }
    return out;
}

std::string pattern(std::size_t length, unsigned seed)
{
    std::string out(length, '\0');
    // The seed is scrambled first so that neighbouring seeds give unlike patterns; each byte takes
    // bits 16 to 23 of the state, since the low bits of such a step repeat quickly.
    unsigned x = seed * 2654435761u + 1;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return out;
}

std::vector<std::string> queueOf(const std::string& printerName)
{
    XnPrinter printer;
    printer.setUserName(Str("u@h"));
    printer.setObjectName(Str(printerName.c_str()));
    SimpleStorage<XnJob*> jobs;
    Str message;
    // A failed query is recorded against the test, but any jobs returned are still listed; each
    // job is deleted once its id is read.
    EXPECT_EQ(printer.queryJobs(jobs, message), 0) << message.ptr();
    std::vector<std::string> ids;
    for (int i = 1; i <= jobs.getNumElems(); ++i) {
        XnJob* job = nullptr;
        jobs.getNthElem(i, job);
        ids.push_back(firstValue(*job, "1.0.10175.1.3.1.0"));
        delete job;
    }
    return ids;
}
