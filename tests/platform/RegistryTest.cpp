#include "Registry.h"

#include "FaultHooks.h"
#include "ForkedChild.h"
#include "HoldPoint.h"
#include "ProcessStart.h"
#include "StoreFile.h"
#include "TempWorkspace.h"

#include <fcntl.h>
#include <grp.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

const char* const configKey = "SOFTWARE\\Norvel\\Lumaset Manager\\Configuration";

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ws.setEnv("XN_REGISTRY", ws.path("registry").c_str()); }
    void TearDown() override { PlatformClearFailures(); }

    HKEY create(const char* path)
    {
        HKEY key = nullptr;
        DWORD how = 0;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &key, &how),
                  ERROR_SUCCESS);
        return key;
    }
    static LONG setText(HKEY key, const char* name, const std::string& text)
    {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    }
    static std::string text(HKEY key, const char* name)
    {
        char buf[512] = {};
        DWORD size = sizeof buf, type = REG_NONE;
        LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        if (rc != ERROR_SUCCESS)
            return "error " + std::to_string(rc);
        return type == REG_SZ && size == std::strlen(buf) + 1 ? buf : "bad type or size";
    }

    TempWorkspace ws;
};

TEST_F(RegistryTest, ValuesRoundTripThroughTheStore)
{
    HKEY key = create(configKey);
    ASSERT_NE(key, nullptr);
    std::string odd = "a \"quoted\" C:\\path\nsecond line";
    EXPECT_EQ(setText(key, "Workspace Path", "/var/ws"), ERROR_SUCCESS);
    EXPECT_EQ(setText(key, "Odd", odd), ERROR_SUCCESS);
    DWORD number = 0x1234abcd;
    EXPECT_EQ(RegSetValueEx(key, "Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4),
              ERROR_SUCCESS);
    const BYTE blob[] = {0, 1, 0xfe};
    EXPECT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
    // A value longer than 16 bits can count.
    std::string large(70000, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + i / 256);
    EXPECT_EQ(RegSetValueEx(key, "Large", 0, REG_BINARY,
                            reinterpret_cast<const BYTE*>(large.data()),
                            static_cast<DWORD>(large.size())),
              ERROR_SUCCESS);
    EXPECT_EQ(setText(key, "Workspace Path", "/var/other"), ERROR_SUCCESS); // replaces
    RegCloseKey(key);

    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\NORVEL\\Lumaset Manager\\Configuration\\",
                           0, KEY_READ, &read),
              ERROR_SUCCESS);
    EXPECT_EQ(text(read, "workspace path"), "/var/other");
    EXPECT_EQ(text(read, "Odd"), odd);
    DWORD got = 0, size = sizeof got, type = 0;
    EXPECT_EQ(RegQueryValueEx(read, "Number", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(got, number);
    BYTE bytes[8] = {};
    size = sizeof bytes;
    EXPECT_EQ(RegQueryValueEx(read, "Blob", nullptr, &type, bytes, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(bytes, blob, 3), 0);
    std::string back(large.size() + 1, 'x');
    size = static_cast<DWORD>(back.size());
    EXPECT_EQ(RegQueryValueEx(read, "LARGE", nullptr, &type, reinterpret_cast<BYTE*>(back.data()),
                              &size),
              ERROR_SUCCESS);
    back.resize(size);
    EXPECT_EQ(back, large);

    char shortBuf[4];
    size = sizeof shortBuf;
    EXPECT_EQ(
        RegQueryValueEx(read, "Odd", nullptr, nullptr, reinterpret_cast<BYTE*>(shortBuf), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, odd.size() + 1);
    EXPECT_EQ(text(read, "Missing"), "error 2");
    RegCloseKey(read);

    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", 0, KEY_READ, &none),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(RegCloseKey(read), ERROR_INVALID_HANDLE);
}

// A call without what it needs (a place for its result, a size for its data, a key that is
// open) or with a value of a type or size the store cannot keep is refused with its own error,
// and the store stays as it was.
TEST_F(RegistryTest, CallsTheStoreCannotAnswerAreRefused)
{
    HKEY key = create(configKey);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(setText(key, "Kept", "value"), ERROR_SUCCESS);
    HKEY closed = create("SOFTWARE\\Closed");
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    const std::string before = ws.read("registry");
    const BYTE three[3] = {1, 2, 3};
    char name[64] = {};
    DWORD size = sizeof name;
    const struct {
        const char* call;
        std::function<LONG()> make;
        LONG error;
    } rows[] = {
        {"open without a result",
         [&] { return RegOpenKeyEx(HKEY_LOCAL_MACHINE, configKey, 0, KEY_READ, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"create without a result",
         [&] {
             return RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, nullptr, nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"open below a closed key",
         [&] {
             HKEY sub = nullptr;
             return RegOpenKeyEx(closed, "x", 0, KEY_READ, &sub);
         },
         ERROR_INVALID_HANDLE},
        {"create below a closed key",
         [&] {
             HKEY sub = nullptr;
             return RegCreateKeyEx(closed, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                                   nullptr);
         },
         ERROR_INVALID_HANDLE},
        {"query a closed key",
         [&] { return RegQueryValueEx(closed, "Kept", nullptr, nullptr, nullptr, nullptr); },
         ERROR_INVALID_HANDLE},
        {"query data without its size",
         [&] {
             return RegQueryValueEx(key, "Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(name),
                                    nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"set in a closed key", [&] { return setText(closed, "Kept", "other"); },
         ERROR_INVALID_HANDLE},
        {"set a number of three bytes",
         [&] { return RegSetValueEx(key, "Kept", 0, REG_DWORD, three, 3); },
         ERROR_INVALID_PARAMETER},
        {"set a number without its bytes",
         [&] { return RegSetValueEx(key, "Kept", 0, REG_DWORD, nullptr, 4); },
         ERROR_INVALID_PARAMETER},
        {"set bytes that are not there",
         [&] { return RegSetValueEx(key, "Kept", 0, REG_BINARY, nullptr, 3); },
         ERROR_INVALID_PARAMETER},
        {"set a type the store does not keep",
         [&] { return RegSetValueEx(key, "Kept", 0, REG_NONE, three, 3); },
         ERROR_INVALID_PARAMETER},
        {"delete a value of a closed key", [&] { return RegDeleteValue(closed, "Kept"); },
         ERROR_INVALID_HANDLE},
        {"delete below a closed key", [&] { return RegDeleteKey(closed, "x"); },
         ERROR_INVALID_HANDLE},
        {"list a closed key",
         [&] { return RegEnumKeyEx(closed, 0, name, &size, nullptr, nullptr, nullptr, nullptr); },
         ERROR_INVALID_HANDLE},
        {"list without a place for the name",
         [&] { return RegEnumKeyEx(key, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"list without the name's size",
         [&] { return RegEnumKeyEx(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(row.make(), row.error);
        EXPECT_EQ(ws.read("registry"), before);
    }
    EXPECT_EQ(text(key, "Kept"), "value");
    // Asked for its size alone, a value says it and gives nothing.
    DWORD type = REG_NONE, needed = 1;
    EXPECT_EQ(RegQueryValueEx(key, "Kept", nullptr, &type, nullptr, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(needed, 6u);
    // Bytes of none are an empty value, kept as such.
    EXPECT_EQ(RegSetValueEx(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    BYTE got[4] = {};
    needed = sizeof got;
    EXPECT_EQ(RegQueryValueEx(key, "Empty", nullptr, &type, got, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(needed, 0u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ReadersSeeLaterWrites)
{
    HKEY writer = create(configKey);
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, configKey, 0, KEY_READ, &reader), ERROR_SUCCESS);
    EXPECT_EQ(text(reader, "Host Name"), "error 2");
    setText(writer, "Host Name", "printhost");
    EXPECT_EQ(text(reader, "Host Name"), "printhost");
    EXPECT_EQ(setText(reader, "Host Name", "refused"), ERROR_ACCESS_DENIED); // opened for reading
    RegCloseKey(writer);
    RegCloseKey(reader);
}

TEST_F(RegistryTest, SubKeysAreListedAndDeletedLeafFirst)
{
    const char* ports =
        "System\\CurrentControlSet\\Control\\Print\\Monitors\\Lumaset Vuzedi\\Ports";
    HKEY portsKey = create(ports);
    for (const char* name : {"LUM1:", "LUM2:"}) {
        HKEY port = nullptr;
        ASSERT_EQ(
            RegCreateKeyEx(portsKey, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &port, nullptr),
            ERROR_SUCCESS);
        setText(port, "Host", "h");
        RegCloseKey(port);
    }
    char name[64];
    DWORD size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(portsKey, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "LUM1:");
    size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(portsKey, 1, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "LUM2:");
    size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(portsKey, 2, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ports), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(portsKey, "LUM1:"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(portsKey, "LUM1:"), ERROR_FILE_NOT_FOUND);
    size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(portsKey, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "LUM2:");
    setText(portsKey, "Gone", "x");
    EXPECT_EQ(RegDeleteValue(portsKey, "Gone"), ERROR_SUCCESS);
    EXPECT_EQ(text(portsKey, "Gone"), "error 2");
    RegCloseKey(portsKey);
}

// The sub-keys of "HKEY_LOCAL_MACHINE\P" as RegEnumKeyEx lists them, joined by ","; or the
// error that ended the listing early.
std::string subKeys()
{
    HKEY key = nullptr;
    if (LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "P", 0, KEY_READ, &key))
        return "open: error " + std::to_string(rc);
    std::string out;
    for (DWORD index = 0;; ++index) {
        char name[64];
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS) {
            out += "error " + std::to_string(rc);
            break;
        }
        out += (index ? "," : "") + std::string(name);
    }
    RegCloseKey(key);
    return out;
}

// Sub-keys come once each, spelled and ordered as the store first names them; a key that is
// only the path of a deeper one counts. Each row replaces the store in place at once after the
// last was read, so a reader that kept a parsed store without noticing lists the old keys.
TEST_F(RegistryTest, SubKeysComeOnceInTheOrderOfTheStore)
{
    struct Row {
        const char* store;
        const char* listed;
    } rows[] = {
        {"[HKEY_LOCAL_MACHINE\\P\\b]\n[HKEY_LOCAL_MACHINE\\P\\a]\n[HKEY_LOCAL_MACHINE\\P\\c]\n",
         "b,a,c"},
        {"[HKEY_LOCAL_MACHINE\\P\\c]\n[HKEY_LOCAL_MACHINE\\P\\a]\n[HKEY_LOCAL_MACHINE\\P\\b]\n",
         "c,a,b"},
        {"[HKEY_LOCAL_MACHINE\\P\\Lum1:]\n[HKEY_LOCAL_MACHINE\\p\\LUM1:\\x]\n"
         "[hkey_local_machine\\P\\Two]\n[HKEY_LOCAL_MACHINE\\P\\lum1:]\n",
         "Lum1:,Two"},
        {"[HKEY_LOCAL_MACHINE\\Q\\x]\n[HKEY_LOCAL_MACHINE\\P\\deep\\er\\est]\n"
         "[HKEY_LOCAL_MACHINE\\PX\\y]\n[HKEY_LOCAL_MACHINE\\P\\Deep\\other]\n",
         "deep"},
        {"[HKEY_LOCAL_MACHINE\\P]\n\"v\"=\"1\"\n", ""},
        {"[HKEY_LOCAL_MACHINE\\Q]\n", "open: error 2"},
        // A path that begins with the last one's bytes but not with its names.
        {"[HKEY_LOCAL_MACHINE\\P\\ab\\c]\n[HKEY_LOCAL_MACHINE\\P\\a]\n[HKEY_LOCAL_MACHINE\\P\\abc]\n"
         "[HKEY_LOCAL_MACHINE\\P\\ab]\n[HKEY_LOCAL_MACHINE\\P\\a\\b]\n[HKEY_LOCAL_MACHINE\\P\\a]\n",
         "ab,a,abc"},
    };
    for (const Row& row : rows) {
        ws.write("registry", row.store);
        EXPECT_EQ(subKeys(), row.listed) << row.store;
    }
}

// A store of many keys, their sections in the order a program writes them and mixed with keys
// of other parents, is read whole: every value of every key found in any letter case, every
// sub-key listed in order; and what a reader keeps of it (the parsed store of a file that
// stays the same) takes no more than a few times the store's own bytes.
TEST_F(RegistryTest, ManyKeysAreFoundThroughAnIndexOfAFewTimesTheStore)
{
    const int count = 20000;
    const std::string ports = "HKEY_LOCAL_MACHINE\\P\\Print\\Monitors\\Lumaset Vuzedi\\Ports";
    std::string store;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        store += "[" + ports + "\\LV" + n + ":]\n\"Host\"=\"host" + n +
                 "\"\n\"Port\"=\"6874\"\n\"Printer\"=\"p" + n +
                 "\"\n\"Server\"=\"Lumaset Manager\"\n";
        if (i % 1000 == 0)
            store += "[HKEY_LOCAL_MACHINE\\P\\Other" + n + "\\deep]\n\"Host\"=\"other\"\n";
    }
    ws.write("registry", store);
    // Kept parsed only once its last change lies back further than a clock tick.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, ws.path("registry").c_str(), times, 0), 0);
#ifndef XN_SANITIZED
    // Both the heap and the blocks mapped on their own: a large vector is one of those.
    auto allocated = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);
    };
    const double before = allocated();
#endif
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "p\\PRINT\\Monitors\\Lumaset Vuzedi\\ports", 0,
                           KEY_READ, &key),
              ERROR_SUCCESS);
#ifndef XN_SANITIZED
    const double kept = allocated() - before;
    EXPECT_LT(kept, 3.0 * static_cast<double>(store.size()))
        << kept / count << " bytes a key, the store " << store.size() / count;
#endif
    DWORD index = 0;
    for (;; ++index) {
        char name[64];
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            break;
        }
        if (name != "LV" + std::to_string(index) + ":") {
            ADD_FAILURE() << "sub-key " << index << " is " << name;
            break;
        }
    }
    EXPECT_EQ(index, static_cast<DWORD>(count));
    RegCloseKey(key);
    for (int i = 0; i < count; i += 997) {
        const std::string n = std::to_string(i);
        const std::string path = "p\\print\\MONITORS\\Lumaset Vuzedi\\Ports\\lv" + n + ":";
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
            << path;
        EXPECT_EQ(text(key, "HOST"), "host" + n);
        EXPECT_EQ(text(key, "printer"), "p" + n);
        EXPECT_EQ(text(key, "Device"), "error 2");
        RegCloseKey(key);
    }
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "P\\other19000\\Deep", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(text(key, "Host"), "other");
    RegCloseKey(key);
}

// Two keys of one parent and two values of one key, named alike in length and in the hash that
// finds them in a reader's index, stay two keys and two values.
TEST_F(RegistryTest, KeysAndValuesWhoseHashesMeetStayApart)
{
    ws.write("registry",
             "[HKEY_LOCAL_MACHINE\\P\\iwuexlpy]\n\"iwuexlpy\"=\"1\"\n\"rgilrfdm\"=\"2\"\n"
             "[HKEY_LOCAL_MACHINE\\P\\rgilrfdm]\n\"iwuexlpy\"=\"3\"\n");
    const struct {
        const char* key;
        const char* value;
        std::string text;
    } rows[] = {{"P\\iwuexlpy", "iwuexlpy", "1"},
                {"P\\iwuexlpy", "RGILRFDM", "2"},
                {"P\\RGILRFDM", "iwuexlpy", "3"},
                {"P\\rgilrfdm", "rgilrfdm", "error 2"}};
    for (const auto& row : rows) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, row.key, 0, KEY_READ, &key), ERROR_SUCCESS)
            << row.key;
        EXPECT_EQ(text(key, row.value), row.text) << row.key << " " << row.value;
        RegCloseKey(key);
    }
    EXPECT_EQ(subKeys(), "iwuexlpy,rgilrfdm");
}

// Of a key named twice and of a value named twice in a key, the first counts, whatever the
// letter case.
TEST_F(RegistryTest, FirstOfRepeatedKeysAndValuesCounts)
{
    ws.write("registry", "[HKEY_LOCAL_MACHINE\\P]\n\"v\"=\"1\"\n\"V\"=\"2\"\n"
                         "[hkey_local_machine\\p]\n\"v\"=\"3\"\n\"w\"=\"4\"\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "p", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(text(key, "V"), "1");
    EXPECT_EQ(text(key, "w"), "error 2");
    RegCloseKey(key);
}

// Readers see what other processes and other hands did to the store between two calls: keys
// added through the registry by another process, and the file rewritten in place to the same
// size. Each change comes once right after a read, and once after reads of a store whose last
// change lies long back (a store a reader may keep parsed).
TEST_F(RegistryTest, ReadersSeeChangesMadeBetweenTheirCalls)
{
    const std::string store = ws.path("registry");
    auto backdate = [&] {
        const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, store.c_str(), times, 0), 0);
    };
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "store changed long ago" : "store changed just now");
        ws.write("registry", "[HKEY_LOCAL_MACHINE\\P\\one]\n\"Host\"=\"aaaa\"\n");
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "P", 0, KEY_READ, &key), ERROR_SUCCESS);
        char name[64];
        for (int round = 0; round < 3; ++round) {
            if (old)
                backdate();
            DWORD size = sizeof name;
            ASSERT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
                      ERROR_SUCCESS);
            size = sizeof name;
            ASSERT_EQ(RegEnumKeyEx(key, static_cast<DWORD>(round + 1), name, &size, nullptr,
                                   nullptr, nullptr, nullptr),
                      ERROR_NO_MORE_ITEMS);
            const std::string added = "added" + std::to_string(round);
            const pid_t child = forkChild();
            ASSERT_GE(child, 0);
            if (child == 0) {
                HKEY made = nullptr;
                LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, ("P\\" + added).c_str(), 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, &made, nullptr);
                if (!rc)
                    rc = setText(made, "Host", added);
                endChild(rc == ERROR_SUCCESS ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            size = sizeof name;
            EXPECT_EQ(RegEnumKeyEx(key, static_cast<DWORD>(round + 1), name, &size, nullptr,
                                   nullptr, nullptr, nullptr),
                      ERROR_SUCCESS);
            EXPECT_EQ(std::string(name), added);
            HKEY port = nullptr;
            ASSERT_EQ(RegOpenKeyEx(key, added.c_str(), 0, KEY_READ, &port), ERROR_SUCCESS);
            EXPECT_EQ(text(port, "Host"), added);
            RegCloseKey(port);
        }
        RegCloseKey(key);

        ws.write("registry", "[HKEY_LOCAL_MACHINE\\P\\one]\n\"Host\"=\"aaaa\"\n");
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "P\\one", 0, KEY_READ, &key), ERROR_SUCCESS);
        for (const char* host : {"bbbb", "cccc", "dddd"}) {
            if (old)
                backdate();
            EXPECT_NE(text(key, "Host"), host);
            ws.write("registry",
                     "[HKEY_LOCAL_MACHINE\\P\\one]\n\"Host\"=\"" + std::string(host) + "\"\n");
            EXPECT_EQ(text(key, "Host"), host);
        }
        RegCloseKey(key);
    }
}

// A write changes only the lines of what it changes: a value's line (its indentation kept), a
// new value after its key's last one, a new key's section at the end, a deleted key's sections
// with the comment lines directly above each header. Comments, blank lines and the order of the
// rest stay byte for byte.
TEST_F(RegistryTest, WritesChangeOnlyTheirOwnLines)
{
    const std::string annotated = "; kept by hand\n"
                                  "# and by xnspool\n"
                                  "\n"
                                  "[HKEY_LOCAL_MACHINE\\A]\n"
                                  "; the host\n"
                                  "\"Host\"=\"h1\"\n"
                                  "  \"Port\"=\"515\"\n"
                                  "\n"
                                  "; the key B\n"
                                  "[HKEY_LOCAL_MACHINE\\B]\n"
                                  "\"x\"=dword:2a\n"
                                  "; a note at B's end\n"
                                  "\n"
                                  "[HKEY_LOCAL_MACHINE\\C]\n"
                                  "\"y\"=\"1\"\n";
    // The annotated store with one piece of it replaced.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string out = annotated;
        const size_t at = out.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? out : out.replace(at, from.size(), to);
    };
    const auto open = [](const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS)
            << path;
        return key;
    };
    const auto set = [&](const char* path, const char* name, const std::string& value) {
        HKEY key = open(path);
        const LONG rc = setText(key, name, value);
        RegCloseKey(key);
        return rc;
    };
    const auto createKey = [](const char* path) {
        HKEY key = nullptr;
        const LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                       nullptr, &key, nullptr);
        RegCloseKey(key);
        return rc;
    };
    const auto deleteValue = [&](const char* path, const char* name) {
        HKEY key = open(path);
        const LONG rc = RegDeleteValue(key, name);
        RegCloseKey(key);
        return rc;
    };
    const auto deleteKey = [](const char* path) { return RegDeleteKey(HKEY_LOCAL_MACHINE, path); };
    const struct {
        const char* write;
        std::string before;
        std::function<LONG()> change;
        std::string after;
    } rows[] = {
        {"set a value", annotated, [&] { return set("A", "host", "h2"); },
         with("\"Host\"=\"h1\"", "\"Host\"=\"h2\"")},
        {"set an indented value", annotated, [&] { return set("A", "Port", "6874"); },
         with("  \"Port\"=\"515\"", "  \"Port\"=\"6874\"")},
        {"set a number", annotated,
         [&] {
             HKEY key = open("B");
             const DWORD n = 43;
             const LONG rc =
                 RegSetValueEx(key, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
             RegCloseKey(key);
             return rc;
         },
         with("dword:2a", "dword:0000002b")},
        {"add a value", annotated, [&] { return set("A", "Printer", "p1"); },
         with("\"Port\"=\"515\"\n", "\"Port\"=\"515\"\n\"Printer\"=\"p1\"\n")},
        {"add a value before a key's closing note", annotated, [&] { return set("B", "z", ""); },
         with("dword:2a\n", "dword:2a\n\"z\"=\"\"\n")},
        {"add a value to a key of no values", "; one key\n[HKEY_LOCAL_MACHINE\\A]\n; empty\n",
         [&] { return set("A", "v", "1"); },
         "; one key\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"1\"\n; empty\n"},
        {"add a key", annotated, [&] { return createKey("D"); },
         annotated + "\n[HKEY_LOCAL_MACHINE\\D]\n"},
        {"add a key after a blank line", annotated + "\n", [&] { return createKey("D"); },
         annotated + "\n[HKEY_LOCAL_MACHINE\\D]\n"},
        {"add a key to an empty store", "", [&] { return createKey("D"); },
         "[HKEY_LOCAL_MACHINE\\D]\n"},
        {"open a key there is", annotated, [&] { return createKey("A"); }, annotated},
        {"add a value to a key that is only a path", annotated + "[HKEY_LOCAL_MACHINE\\E\\F]\n",
         [&] { return set("E", "v", "1"); },
         annotated + "[HKEY_LOCAL_MACHINE\\E\\F]\n\n[HKEY_LOCAL_MACHINE\\E]\n\"v\"=\"1\"\n"},
        {"delete a value", annotated, [&] { return deleteValue("A", "Host"); },
         with("\"Host\"=\"h1\"\n", "")},
        {"delete a key with the comment above it", annotated, [&] { return deleteKey("B"); },
         with("; the key B\n[HKEY_LOCAL_MACHINE\\B]\n\"x\"=dword:2a\n; a note at B's end\n\n", "")},
        {"delete the first key", annotated, [&] { return deleteKey("a"); },
         with("[HKEY_LOCAL_MACHINE\\A]\n; the host\n\"Host\"=\"h1\"\n  \"Port\"=\"515\"\n\n", "")},
        {"delete the last key", annotated, [&] { return deleteKey("C"); },
         with("[HKEY_LOCAL_MACHINE\\C]\n\"y\"=\"1\"\n", "")},
        {"delete a key named twice",
         "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"1\"\n# B\n[HKEY_LOCAL_MACHINE\\B]\n"
         "[hkey_local_machine\\a]\n\"v\"=\"2\"\n",
         [&] { return deleteKey("A"); }, "# B\n[HKEY_LOCAL_MACHINE\\B]\n"},
        {"add a value to a store of CRLF lines without a last line break",
         "[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"1\"", [&] { return set("A", "w", "2"); },
         "[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"1\"\r\n\"w\"=\"2\"\r\n"},
        {"set the last value of a store without a last line break",
         "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"1\"", [&] { return set("A", "v", "2"); },
         "[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"2\""},
        {"add a key to a store without a last line break", "[HKEY_LOCAL_MACHINE\\A]",
         [&] { return createKey("B"); }, "[HKEY_LOCAL_MACHINE\\A]\n\n[HKEY_LOCAL_MACHINE\\B]\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.write);
        ws.write("registry", row.before);
        EXPECT_EQ(row.change(), ERROR_SUCCESS) << RegLastStoreProblem();
        EXPECT_EQ(ws.read("registry"), row.after);
    }
}

// Two processes write into one key at once, each through its own name of the store; every
// value of both must survive.
void writeInTwoProcesses(const std::string& first, const std::string& second)
{
    const int perWriter = 40;
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = forkChild();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            setenv("XN_REGISTRY", (w == 0 ? first : second).c_str(), 1);
            HKEY key = nullptr;
            int failures = RegOpenKeyEx(HKEY_LOCAL_MACHINE, configKey, 0, KEY_ALL_ACCESS, &key);
            for (int i = 0; i < perWriter; ++i) {
                std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                failures += RegSetValueEx(key, name.c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(name.c_str()),
                                          static_cast<DWORD>(name.size() + 1)) != ERROR_SUCCESS;
            }
            endChild(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, configKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < perWriter; ++i) {
            std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
            char buf[64] = {};
            DWORD size = sizeof buf;
            EXPECT_EQ(RegQueryValueEx(key, name.c_str(), nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(buf), &size),
                      ERROR_SUCCESS)
                << name;
            EXPECT_EQ(std::string(buf), name);
        }
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing)
{
    RegCloseKey(create(configKey));
    writeInTwoProcesses(ws.path("registry"), ws.path("registry"));
}

// A change that would make the store larger than its readers take is refused with its reason,
// and the store stays as it was, readable by every program; one that fills it to the last
// byte is made.
TEST_F(RegistryTest, AChangePastTheReadersLimitIsRefused)
{
    HKEY key = create(configKey);
    ASSERT_EQ(setText(key, "Kept", "1"), ERROR_SUCCESS);
    // One long value brings the store to 60 bytes short of the limit; a value line is
    // "name"="text" and a line break, 6 bytes besides name and text.
    const size_t start = ws.read("registry").size();
    ASSERT_EQ(setText(key, "Pad", std::string(StoreFileLimit - 60 - start - 9, 'x')),
              ERROR_SUCCESS);
    ASSERT_EQ(ws.read("registry").size(), StoreFileLimit - 60);
    const std::string problem = "the change would make it larger than a registry can be (" +
                                std::to_string(StoreFileLimit) + " bytes)";
    std::string full = ws.read("registry");
    const auto refused = [&](LONG rc) {
        EXPECT_EQ(rc, ERROR_FILE_TOO_LARGE);
        EXPECT_EQ(RegLastStoreProblem(), problem);
        EXPECT_TRUE(ws.read("registry") == full) << "the store stays as it was";
        EXPECT_EQ(text(key, "Kept"), "1") << "and is read";
    };
    refused(setText(key, "A", std::string(54, 'a'))); // 61 bytes
    HKEY made = nullptr;
    refused(RegCreateKeyEx(HKEY_LOCAL_MACHINE, ("SOFTWARE\\" + std::string(60, 'k')).c_str(), 0,
                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr));
    EXPECT_EQ(made, nullptr);

    ASSERT_EQ(setText(key, "B", std::string(53, 'b')), ERROR_SUCCESS); // 60 bytes: full
    full = ws.read("registry");
    EXPECT_EQ(full.size(), StoreFileLimit);
    EXPECT_EQ(text(key, "B"), std::string(53, 'b'));
    refused(setText(key, "C", ""));
    EXPECT_EQ(RegDeleteValue(key, "Pad"), ERROR_SUCCESS);
    EXPECT_EQ(setText(key, "C", ""), ERROR_SUCCESS);
    RegCloseKey(key);
}

// A store named through symbolic links is changed where they lead, and the links stay; writers
// through a link and through the file's own name queue on one lock.
TEST_F(RegistryTest, AStoreThatIsALinkIsWrittenWhereItLeads)
{
    ASSERT_EQ(::mkdir(ws.path("real").c_str(), 0755), 0);
    const struct {
        const char* kind;
        std::vector<std::pair<std::string, std::string>> links; // name, what it leads to
        std::string file;
    } rows[] = {
        {"absolute", {{"store", ws.path("real/registry")}}, "real/registry"},
        {"relative", {{"store", "real/registry"}}, "real/registry"},
        {"through another link", {{"store", "hop"}, {"hop", "real/registry"}}, "real/registry"},
        {"to a file not made yet", {{"store", "real/new"}}, "real/new"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        std::filesystem::remove_all(ws.path("real"));
        ASSERT_EQ(::mkdir(ws.path("real").c_str(), 0755), 0);
        for (const auto& [name, target] : row.links) {
            std::filesystem::remove(ws.path(name));
            ASSERT_EQ(::symlink(target.c_str(), ws.path(name).c_str()), 0);
        }
        ws.setEnv("XN_REGISTRY", ws.path("store").c_str());
        HKEY key = create(configKey);
        ASSERT_EQ(setText(key, "Host", row.kind), ERROR_SUCCESS);
        RegCloseKey(key);
        for (const auto& [name, target] : row.links) {
            struct stat st {
            };
            ASSERT_EQ(::lstat(ws.path(name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
            EXPECT_EQ(std::filesystem::read_symlink(ws.path(name)).string(), target);
        }
        EXPECT_THAT(ws.read(row.file), ::testing::HasSubstr("\"Host\"=\"" + std::string(row.kind)));
    }
    ws.setEnv("XN_REGISTRY", ws.path("store").c_str());
    writeInTwoProcesses(ws.path("store"), ws.path("real/new"));
}

// The fault is reported with its line, to every reader of the store on any thread, for as long
// as the store stays as it is.
TEST_F(RegistryTest, MalformedStoreIsReportedAndKept)
{
    const struct {
        std::string content;
        const char* problem;
    } rows[] = {
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\nthis is not a value\n", "line 2 is malformed: it is neither a key line [KEY] nor a value line \"NAME\"=VALUE"},
        {"; comment\n\n\"Orphan\"=\"value before any key\"\n",
         "line 3 is malformed: it stands before the first key line [KEY] and is no comment"},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Unclosed\"=\"text\n", "line 2 is malformed: the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH..."},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"A\"=dword:1\n\"N\"=dword:123456789\n",
         "line 3 is malformed: the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH..."},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"B\"=hex:0g\n", "line 2 is malformed: the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH..."},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"B\"=hex:01,0\n", "line 2 is malformed: the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH..."},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"B\"=hex:01;02\n", "line 2 is malformed: the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH..."},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"B\"=hex:01,\n\"C\"=dword:\n", "line 3 is malformed: the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH..."},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"C\"=dword:12x4\n", "line 2 is malformed: the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH..."},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"D\"=text\n", "line 2 is malformed: the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH..."},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"E\"\n",
         "line 2 is malformed: the value's name is not followed by ="},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"E\\", "line 2 is malformed: it is neither a key line [KEY] nor a value line \"NAME\"=VALUE"},
        {"[]\n", "line 1 is malformed: its key has no name"},
        // A key name that a NUL would cut at the next write.
        {std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE]\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Configura") +
             std::string(2, '\0') + "tion]\n\"A\"=\"1\"\n",
         "line 2 is malformed: its key name holds a NUL byte"},
        // A value a NUL would cut as a caller reads it, written or escaped; binary data may hold
        // one.
        {std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"A\"=hex:00,01\n\"Host\"=\"ab") +
             '\0' + "cd\"\n",
         "line 3 is malformed: its text value holds a NUL byte"},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Host\"=\"ab\\\\\\" + std::string(1, '\0') + "\"\n",
         "line 2 is malformed: its text value holds a NUL byte"},
        {std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Ho") + '\0' + "st\"=dword:00000001\n",
         "line 2 is malformed: its value name holds a NUL byte"},
        // What an editor that marks its UTF-8 puts first; a NUL in a comment is kept as it is.
        {"\xEF\xBB\xBF[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"Host\"=\"a\"\n",
         "line 1 is malformed: it begins with a UTF-8 byte-order mark (bytes EF BB BF)"},
        {std::string("; \xEF\xBB\xBF") + '\0' + "\n\xEF\xBB\xBF[HKEY_LOCAL_MACHINE\\SOFTWARE]\n",
         "line 2 is malformed: it stands before the first key line [KEY] and is no comment"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.problem);
        ws.write("registry", row.content);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB);
        EXPECT_EQ(RegLastStoreProblem(), row.problem);
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_BADDB);
        EXPECT_EQ(RegLastStoreProblem(), row.problem);
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB);
        std::string elsewhere;
        LONG rc = ERROR_SUCCESS;
        std::thread([&] {
            rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key);
            elsewhere = RegLastStoreProblem();
        }).join();
        EXPECT_EQ(rc, ERROR_BADDB);
        EXPECT_EQ(elsewhere, row.problem);
        EXPECT_EQ(RegStorePath(), ws.path("registry"));
        EXPECT_EQ(ws.read("registry"), row.content);
    }
    // A store mended is read again, and no problem is left over.
    ws.write("registry", "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegLastStoreProblem(), "");
    RegCloseKey(key);
}

// One fault of the store is one line on standard error, however often a process reads the
// store; the store changed (in place or replaced, to the same message or another), or named
// otherwise, is said again.
TEST_F(RegistryTest, AFaultIsSaidOncePerStateOfTheStore)
{
    const std::string path = ws.path("registry");
    const std::string large = ws.path("large");
    const auto replace = [&](const std::string& content) {
        ws.write("registry.new", content);
        return ::rename(ws.path("registry.new").c_str(), path.c_str()) == 0;
    };
    const struct {
        const char* change;
        std::function<bool()> make; // in the child, before it reads
        std::string line;
    } states[] = {
        {"first", [&] { return replace("[HKEY_LOCAL_MACHINE\\SOFTWARE]\nnot a value\n"); },
         path + ": line 2 is malformed: it is neither a key line [KEY] nor a value line \"NAME\"=VALUE"},
        {"replaced, the same size and message",
         [&] { return replace("[HKEY_LOCAL_MACHINE\\SOFTWARE]\nnot a VALUE\n"); },
         path + ": line 2 is malformed: it is neither a key line [KEY] nor a value line \"NAME\"=VALUE"},
        {"written in place, another message",
         [&] {
             std::FILE* store = std::fopen(path.c_str(), "w");
             return store &&
                    std::fputs("[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"A\"=\"1\"\nnot a value either\n",
                               store) >= 0 &&
                    std::fclose(store) == 0;
         },
         path + ": line 3 is malformed: it is neither a key line [KEY] nor a value line \"NAME\"=VALUE"},
        {"another name of the same file",
         [&] {
             return ::symlink(path.c_str(), ws.path("other").c_str()) == 0 &&
                    setenv("XN_REGISTRY", ws.path("other").c_str(), 1) == 0;
         },
         ws.path("other") + ": line 3 is malformed: it is neither a key line [KEY] nor a value line \"NAME\"=VALUE"},
        {"too large",
         [&] {
             return ::truncate(large.c_str(), 17 << 20) == 0 &&
                    setenv("XN_REGISTRY", large.c_str(), 1) == 0;
         },
         large + ": larger than a registry can be"},
        {"too large and grown", [&] { return ::truncate(large.c_str(), 18 << 20) == 0; },
         large + ": larger than a registry can be"},
    };
    ws.write("large", "");
    const std::string errors = ws.path("errors");
    const pid_t child = forkChild();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0)
            endChild(2);
        for (const auto& state : states) {
            if (!state.make())
                endChild(3);
            for (int i = 0; i < 3; ++i) {
                HKEY key = nullptr;
                RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key);
                RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
            }
        }
        endChild(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> expected;
    for (const auto& state : states)
        expected.push_back("platform_RegistryTest: the registry store " +
                           state.line.substr(0, state.line.find(": ")) + " cannot be used: " +
                           state.line.substr(state.line.find(": ") + 2));
    EXPECT_EQ(ws.lines("errors"), expected);
}

TEST_F(RegistryTest, InjectedFailuresLeaveTheStoreAsItWas)
{
    HKEY key = create(configKey);
    setText(key, "Kept", "1");
    std::string before = ws.read("registry");
    PlatformFailNext("registry.write", ERROR_ACCESS_DENIED, -1);
    EXPECT_EQ(setText(key, "Lost", "2"), ERROR_ACCESS_DENIED);
    EXPECT_THAT(RegLastStoreProblem(), ::testing::StartsWith("it cannot be replaced: "));
    EXPECT_EQ(ws.read("registry"), before);
    EXPECT_EQ(text(key, "Kept"), "1");
    EXPECT_EQ(RegLastStoreProblem(), "");
    PlatformFailNext("registry.read", ERROR_ACCESS_DENIED, -1);
    EXPECT_EQ(text(key, "Kept"), "error 5");
    EXPECT_THAT(RegLastStoreProblem(), ::testing::StartsWith("it cannot be read: "));
    PlatformClearFailures();
    RegCloseKey(key);

    ws.setEnv("XN_REGISTRY", ws.path("no/such/dir/registry").c_str());
    key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, configKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegLastStoreProblem(), "its lock file " + ws.path("no/such/dir/registry") +
                                         ".lock cannot be taken: No such file or directory");
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, configKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegLastStoreProblem(), "there is no such file");
}

// A store that is no regular file of bounded size is refused at once, never read without end.
TEST_F(RegistryTest, StoreMustBeABoundedRegularFile)
{
    ASSERT_EQ(::truncate(ws.path("large").c_str(), 0), -1); // not there yet
    ws.write("large", "");
    ASSERT_EQ(::truncate(ws.path("large").c_str(), 17 << 20), 0);
    ASSERT_EQ(::mkdir(ws.path("folder").c_str(), 0755), 0);
    for (const std::string& store :
         {std::string("/dev/zero"), ws.path("large"), ws.path("folder")}) {
        ws.setEnv("XN_REGISTRY", store.c_str());
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB)
            << store;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_BADDB)
            << store;
        EXPECT_EQ(key, nullptr);
    }
    struct stat st {
    };
    ASSERT_EQ(::stat(ws.path("large").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 17 << 20);
}

// A key path with a line break cannot be one line of the store: it is refused and the store
// stays readable. Value names and texts are escaped, so they may hold line breaks.
TEST_F(RegistryTest, KeyNamesWithLineBreaksAreRefused)
{
    HKEY key = create(configKey);
    setText(key, "Kept", "1");
    for (const char* name : {"SOFTWARE\\a\nb", "SOFTWARE\\a\rb", "x\n[HKEY_LOCAL_MACHINE\\y]"}) {
        HKEY made = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &made, nullptr),
                  ERROR_INVALID_PARAMETER);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(RegCreateKeyEx(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
                  ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(setText(key, "two\nlines", "a\nb\r"), ERROR_SUCCESS);
    EXPECT_EQ(text(key, "two\nlines"), "a\nb\r");
    EXPECT_EQ(text(key, "Kept"), "1");
    RegCloseKey(key);
}

// A writer killed after its temporary copy is written whole, before the rename: the store stays
// as it was and is read so; the copy is never taken for it, and the next write removes it.
TEST_F(RegistryTest, ACopyLeftByAKilledWriterIsNeverReadAndGoesWithTheNextWrite)
{
    HKEY key = create(configKey);
    ASSERT_EQ(setText(key, "Host", "old"), ERROR_SUCCESS);
    const std::string before = ws.read("registry");
    HoldPoint hold("store.written");
    const pid_t writer = forkChild();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::setenv("XN_HOLD_AT", hold.setting().c_str(), 1);
        const LONG rc = setText(key, "Host", "new");
        hold.ended();
        endChild(rc == ERROR_SUCCESS ? 0 : 1);
    }
    const std::string reached = hold.reached();
    ::kill(writer, SIGKILL);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    ASSERT_EQ(reached, "store.written");
    EXPECT_EQ(ws.read("registry.tmp"), std::string(before).replace(before.find("old"), 3, "new"))
        << "a whole copy is left";
    EXPECT_EQ(ws.read("registry"), before);
    EXPECT_EQ(text(key, "Host"), "old");

    ASSERT_EQ(setText(key, "Port", "6874"), ERROR_SUCCESS);
    EXPECT_FALSE(ws.exists("registry.tmp"));
    EXPECT_EQ(text(key, "Host"), "old");
    EXPECT_EQ(text(key, "Port"), "6874");
    RegCloseKey(key);
}

// A store that a first write makes follows the umask, as any new file does; a rewrite keeps the
// mode the store had, whatever the writer's umask.
TEST_F(RegistryTest, ANewStoreFollowsTheUmaskAndARewriteKeepsItsMode)
{
    const struct {
        mode_t umask;
        mode_t made;
    } rows[] = {{077, 0600}, {022, 0644}, {027, 0640}, {002, 0664}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.umask);
        std::filesystem::remove(ws.path("registry"));
        const mode_t was = ::umask(row.umask);
        RegCloseKey(create(configKey));
        ::umask(was);
        struct stat st {
        };
        ASSERT_EQ(::stat(ws.path("registry").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.made);

        ASSERT_EQ(::chmod(ws.path("registry").c_str(), 0604), 0);
        const mode_t again = ::umask(row.umask);
        HKEY key = create(configKey);
        const LONG rc = setText(key, "Host", "h");
        ::umask(again);
        RegCloseKey(key);
        ASSERT_EQ(rc, ERROR_SUCCESS);
        ASSERT_EQ(::stat(ws.path("registry").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
    }
}

// A store shared by a group (root:staff 0640) that one member rewrites keeps its group and mode,
// so that the other members still read it. The members are users of their own that the test,
// as root, becomes in children.
TEST_F(RegistryTest, AMembersRewriteOfASharedStoreKeepsItsGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming the group's members needs root";
    const gid_t staff = 4242;
    const uid_t member = 65534, otherMember = 65533;
    ASSERT_EQ(::chmod(ws.dir().c_str(), 0711), 0);
    // The group's folder, as an administrator sets one up for a shared store.
    ASSERT_EQ(::mkdir(ws.path("shared").c_str(), 0), 0);
    ASSERT_EQ(::chown(ws.path("shared").c_str(), 0, staff), 0);
    ASSERT_EQ(::chmod(ws.path("shared").c_str(), 0770), 0);
    const std::string store = ws.path("shared/registry");
    ws.setEnv("XN_REGISTRY", store.c_str());
    HKEY key = create(configKey);
    ASSERT_EQ(setText(key, "Host", "root's"), ERROR_SUCCESS);
    ASSERT_EQ(::chown(store.c_str(), 0, staff), 0);
    ASSERT_EQ(::chmod(store.c_str(), 0640), 0);
    ASSERT_EQ(::chown((store + ".lock").c_str(), 0, staff), 0);
    ASSERT_EQ(::chmod((store + ".lock").c_str(), 0660), 0);
    // A member with a primary group of its own, as a login gives it.
    const auto becomeMember = [&](uid_t user) {
        return ::setgroups(1, &staff) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
    };
    EXPECT_EQ(inChild([&] {
                  if (!becomeMember(member))
                      return 3;
                  return setText(key, "Host", "member's") == ERROR_SUCCESS ? 0 : 1;
              }),
              0);
    struct stat st {
    };
    ASSERT_EQ(::stat(store.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, member);
    EXPECT_EQ(st.st_gid, staff);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(inChild([&] {
                  if (!becomeMember(otherMember))
                      return 3;
                  return text(key, "Host") == "member's" ? 0 : 1;
              }),
              0)
        << "the other member reads the store";
    RegCloseKey(key);
}

// A store that cannot grow (the process's file-size limit) is not replaced: the write fails with
// the system's reason, not as a store past its bound, and leaves no copy behind.
TEST_F(RegistryTest, AStoreThatCannotGrowStaysAsItWas)
{
    HKEY key = create(configKey);
    ASSERT_EQ(setText(key, "Kept", "1"), ERROR_SUCCESS);
    ASSERT_EQ(setText(key, "Pad", std::string(8192, 'x')), ERROR_SUCCESS);
    const std::string before = ws.read("registry");
    EXPECT_EQ(inChild([&] {
                  startProcess();
                  const rlimit limit{.rlim_cur = 4096, .rlim_max = 4096};
                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                      return 3;
                  if (setText(key, "Host", "h") != ERROR_FILE_TOO_LARGE)
                      return 1;
                  return RegLastStoreProblem() == "it cannot be replaced: File too large" ? 0 : 2;
              }),
              0);
    EXPECT_TRUE(ws.read("registry") == before);
    EXPECT_FALSE(ws.exists("registry.tmp"));
    EXPECT_EQ(text(key, "Kept"), "1");
    RegCloseKey(key);
}

} // namespace
