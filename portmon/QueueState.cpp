/*
 * Splits a queue-state reply into lines and groups every three lines that are not server messages
 * into one printer row.
 */
#include "QueueState.h"

namespace
{

// A line of a server message number: "QEV", at least three digits, "E" (its text may follow).
bool isServerMessage(const std::string& line)
{
    if (line.compare(0, 3, "QEV") != 0)
        return false;
    size_t i = 3;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    // "QEV123E text" passes with i at 6. "QEV12E" stops with i at 5, and "QEV123" runs off the end
    // of the line.
    return i >= 6 && i < line.size() && line[i] == 'E';
}

} // namespace

void parseQueueState(const std::string& reply, std::vector<PrinterRow>& rows)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < reply.size()) {
        size_t end = reply.find('\n', start);
        if (end == std::string::npos)
            end = reply.size();
        std::string line = reply.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (isServerMessage(line))
            continue;
        fields.push_back(line);
        if (fields.size() == 3) {
            // The device type is a single space, so every row keeps the printer icon.
            rows.push_back({fields[0], fields[1], fields[2], " ", PRINTER_ICON});
            fields.clear();
        }
    }
}
