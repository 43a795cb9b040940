// The printer list a "Veskor Print Server" sends for the long queue state.
#pragma once

#include "PrinterSearch.h"

#include <string>
#include <vector>

// Appends the rows of the reply: every three lines make one printer (name, location,
// description; a carriage return before a line feed is not part of the line); lines of a
// server message number ("QEV123E ...") are left out and an incomplete last row is dropped.
void parseQueueState(const std::string& reply, std::vector<PrinterRow>& rows);
