// The messages of the print port monitor and the plug-in entry points (ids 100 to 344). One
// table serves both resource sets that carry them: the resource library's and luzeph's own.
#pragma once

#include "StringTable.h"

// Texts are looked up by id, so the gaps in the numbering (303, 307, 326 and others) are ids with
// no text. ShowResourceMessage treats %s and %hs alike, filling them in order with up to two 8-bit
// inserts; 328 takes both, its first insert going to the host and its second to the port. A
// conversion with no insert left stays as written. Each text is loaded as at most 511 characters,
// and a longer one is cut. 101 and 327 read the same, as do 324 and 343.
inline constexpr StringResource monitorMessages[] = {
    {100, "LumaSet Printer Port"},
    {101, "Vuzedi the printer you want to use from the Printer Selection list."},
    {301, "'%s' is an invalid port name."},
    {302, "Port %s already exists."},
    {304, "Could not open the file: %s"},
    {305, "Unknown error."},
    {306, "The output file already exists.  Click OK to overwrite."},
    {308, "Output file name"},
    {309, "Windows System Error: %s"},
    {312, "Unable to allocate sufficient memory."},
    {313, "Unable to access ports listed in the Windows registry."},
    {314, "No ports were listed in the Windows registry for this monitor."},
    {316, "Unable to access port information for '%s.'"},
    {317, "Registry error.  Unable to determine application name associated with '%s.'"},
    {318, "Unable to create port list to contain '%s'."},
    {319, "Unable to create port entry named '%s'."},
    {320, "Unable to associate application name with '%s'."},
    {321, "Printer"},
    {322, "Location"},
    {323, "Description"},
    {324, "Enter the host name of the server."},
    {325, "Enter the port number of the server."},
    {327, "Vuzedi the printer you want to use from the Printer Selection list."},
    {328, "Unable to establish connection with print server running on host %hs, port %hs."},
    {329, "The following error ocurred during job submission:\n\n%hs\n\nReport this error to your "
          "system administrator."},
    {330, "LumaSet Printer Port Configuration"},
    {331, "Enter the 'To' email address."},
    {332, "Enter the 'From' email address."},
    {333, "Enter the telephone number of the fax machine."},
    {334, "Cannot determine the local hostname."},
    {335, "Cannot communicate with the LumaSet server."},
    {336, "Cannot open file %hs."},
    {337, "Cannot determine the IP address for %hs."},
    {338, "An error of unkown type occurred."},
    {339, "Cannot copy file %hs."},
    {340, "The value entered in the Host Port field is not a valid integer."},
    {341, "A print server must be selected before refreshing the printer selection list."},
    {342, "Port 25 is already in use."},
    {343, "Enter the host name of the server."},
    {344, "Your are printing to a DCE protected destination and Lumaset Vuzedi is not able to "
          "determine your DCE credentials.  Please run the Lumaset DCE Login utility from the "
          "Start Menu in the Lumaset Vuzedi folder.  To avoid this error in the future, please "
          "use the integrated DCE logon provided by your DCE vendor (if available)."},
};
