/*
 * Reads and writes one value under the machine-wide configuration key, keeping either text or a
 * 32-bit number with its decimal text. Load accepts only text or an exact 4-byte number, and
 * records the type it found so a later Store writes that type back.
 */
#include "RegistryValue.h"

#include "Registry.h"

#include <cstdio>
#include <cstring>

RegistryValue::RegistryValue(std::string application, std::string section, std::string valueName,
                             DWORD type)
    : m_application(std::move(application)), m_section(std::move(section)),
      m_valueName(std::move(valueName)), m_type(type)
{
}

std::string RegistryValue::KeyPath() const
{
    return "Software\\Norvel\\" + m_application + "\\" + m_section;
}

void RegistryValue::SetNumber(DWORD number)
{
    char text[16];
    // Sixteen bytes hold the largest 32-bit number's ten digits; text and number are set together
    // so both always agree.
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(number));
    m_number = number;
    m_text = text;
}

bool RegistryValue::Load()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    BYTE buffer[BUFFER_BYTES] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    // At most BUFFER_BYTES are read; a larger value makes the query fail, and Load returns false.
    const LONG rc = RegQueryValueEx(key, m_valueName.c_str(), nullptr, &type, buffer, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return false;
    if (type == REG_SZ) {
        const char* text = reinterpret_cast<const char*>(buffer);
        m_text.assign(text, strnlen(text, size));
    } else if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, buffer, sizeof number);
        SetNumber(number);
    } else {
        // Any other type leaves every field as it was.
        return false;
    }
    m_type = type;
    m_loaded = true;
    return true;
}

bool RegistryValue::Store() const
{
    HKEY key = nullptr;
    // The key is opened, not created, so Store fails when the key does not exist.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return false;
    LONG rc;
    if (m_type == REG_DWORD) {
        rc = RegSetValueEx(key, m_valueName.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&m_number), sizeof m_number);
    } else {
        rc = RegSetValueEx(key, m_valueName.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(m_text.c_str()),
                           static_cast<DWORD>(m_text.size() + 1));
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}
