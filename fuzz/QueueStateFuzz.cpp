// Feeds arbitrary text to the port dialog's reading of a "Veskor Print Server" queue state.
// Besides the sanitizers' verdict it checks that every row is made of whole lines of the reply:
// no field holds a line feed, and there are never more rows than a third of the lines.
#include "../portmon/QueueState.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    std::vector<PrinterRow> rows;
    parseQueueState(reply, rows);
    const size_t lines = static_cast<size_t>(std::count(reply.begin(), reply.end(), '\n')) + 1;
    if (rows.size() > lines / 3)
        std::abort();
    for (const PrinterRow& row : rows) {
        for (const std::string* field : {&row.name, &row.second, &row.third}) {
            if (field->find('\n') != std::string::npos)
                std::abort();
        }
        if (row.deviceType != " " || row.icon != PRINTER_ICON)
            std::abort();
    }
    return 0;
}
