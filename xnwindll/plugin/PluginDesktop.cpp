#include "PluginDesktop.h"

#include <cstdio>

#include "PluginShared.h"

// Until the desktop layer serves the plug-in, a box is written to standard error and a
// destination dialog is cancelled.
void pluginMessageBox(const std::u16string& text)
{
    std::string line = utf8Text(text.c_str());
    for (std::size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at))
        line.replace(at, 1, "\\n");
    std::fprintf(stderr, "LumaSet: %s\n", line.c_str());
}

int runDestinationDialog(int, DestinationFields&)
{
    return 0;
}
