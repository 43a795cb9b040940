// The event that the simulator's event daemon sends when an object changed, and its frame.
// Texts in order: the event identifier (created, deleted, state changed or modified), the
// message ("Job p1:2 held."), the inserts (the object's name and what happened to it), the
// entry that ends the inserts, then one attribute text for each attribute changed ("name =
// values") or removed ("name==").
#pragma once

#include <string>
#include <vector>

#include "ObjectObserver.h"

namespace xnsim
{

// The simulator's own event identifiers.
extern const char* const EVENT_CREATED;
extern const char* const EVENT_DELETED;
extern const char* const EVENT_STATE_CHANGED;
extern const char* const EVENT_MODIFIED;

std::vector<std::string> eventTexts(const ObjectChange& change);

// An event frame: a type byte, the frame length (2 bytes, or 0x8000 and 4 bytes when it does
// not fit in 15 bits) and entries of a 2-byte length and the text; a text of 0x8000 bytes or
// more goes as pieces of 32767 bytes marked 0x8000, continued by the next entry.
std::string eventFrame(const std::vector<std::string>& texts);

} // namespace xnsim
