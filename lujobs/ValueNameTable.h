// Readable names of the server's enumerated attribute values (job states, document formats,
// orientations ...), looked up by the value's identifier.
#pragma once

struct ValueName {
    const char* identifier;
    const char* name;
};

// Ended by a pair of null entries.
extern const ValueName ValueNameTable[];

// The table's name for identifier, or identifier itself when the table has none.
const char* LookupValueName(const char* identifier);
