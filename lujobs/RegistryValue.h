// One value of the machine-wide key "Software\Norvel\<application>\<section>", held as text:
// a text value as it stands, a 32-bit number as its number and its decimal text.
#pragma once

#include "Registry.h"

#include <string>

class RegistryValue
{
public:
    // type: REG_SZ or REG_DWORD, the type Store writes until Load reads another.
    RegistryValue(std::string application, std::string section, std::string valueName,
                  DWORD type = REG_SZ);

    // Reads the value (at most 1024 bytes); true, and marked loaded, for a text or a number.
    bool Load();
    // Writes the text (with its terminator) or the 4-byte number under the value's type into
    // the existing key; true on success.
    bool Store() const;

    // "Software\Norvel\<application>\<section>".
    std::string KeyPath() const;
    const std::string& Text() const { return m_text; }
    DWORD Number() const { return m_number; }
    DWORD Type() const { return m_type; }
    bool IsLoaded() const { return m_loaded; }
    void SetText(const std::string& text) { m_text = text; }
    // The number and its decimal text.
    void SetNumber(DWORD number);

    static constexpr unsigned BUFFER_BYTES = 1024;

private:
    std::string m_application;
    std::string m_section;
    std::string m_valueName;
    DWORD m_type;
    DWORD m_number = 0;
    std::string m_text;
    bool m_loaded = false;
};
