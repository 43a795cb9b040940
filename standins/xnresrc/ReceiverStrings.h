// The notification receiver's strings in the resource library: its title (also the caption of
// its dialog, by which a second receiver finds the first), its start-up messages, the close
// confirmation and the initial text.
#pragma once

#include "StringTable.h"

inline const StringResource receiverStrings[] = {
    {219, "The Lumaset Manager message receiver is already running."},
    {220, "Lumaset Manager Message"},
    {221, "The RQM message receiver is running. Close it before you start the Lumaset Manager "
          "message receiver."},
    {222, "The network sockets could not be started; the message receiver cannot run."},
    {223, "Stop receiving Lumaset Manager messages?"},
    {224, "No message from the Lumaset Manager server has arrived yet."},
};
