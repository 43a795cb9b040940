#include "MessageText.h"

#include "FaultHooks.h"
#include "Library.h"
#include "TempWorkspace.h"
#include "ThinLocale.h"
#include "xnexport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// A string of the resource library as the platform reads it, to compare against.
std::string resourceString(const char* library, unsigned id)
{
    HMODULE module = LoadLibrary(library);
    char buf[2048] = "";
    LoadString(module, id, buf, sizeof buf);
    FreeLibrary(module);
    return buf;
}

std::string withFirstInsert(std::string text, const std::string& insert)
{
    size_t at = text.find('%');
    return at == std::string::npos ? text : text.replace(at, 2, insert);
}

std::string formatted(const std::string& format, long number)
{
    char buf[1024];
    std::snprintf(buf, sizeof buf, format.c_str(), number);
    return buf;
}

// The process locale as a test sets it: the variable, then a fresh computation.
void useLocale(TempWorkspace& env, const char* lang)
{
    env.setEnv("LC_ALL", nullptr);
    env.setEnv("LC_MESSAGES", nullptr);
    env.setEnv("LANG", lang);
    ThinLocale::locale_id = 0;
    ThinLocale computed;
}

class MessageTextTest : public ::testing::Test
{
protected:
    void SetUp() override { useLocale(env, "en_US.UTF-8"); }
    void TearDown() override
    {
        PlatformClearFailures();
        ThinLocale::locale_id = 0;
    }
    TempWorkspace env;
};

TEST_F(MessageTextTest, ClientTextsComeFromTheResourceLibrary)
{
    Str out("old");
    getClientMessageText(70, out);
    EXPECT_EQ(std::string(out.ptr()), resourceString("xnresrc.dll", 209));
    EXPECT_FALSE(out.isEmpty());
    getClientMessageText(5, out);
    EXPECT_TRUE(out.isEmpty());
    getClientMessageText(140, Str("report.txt"), out);
    EXPECT_EQ(std::string(out.ptr()),
              withFirstInsert(resourceString("xnresrc.dll", 210), "report.txt"));
    EXPECT_NE(std::string(out.ptr()).find("report.txt"), std::string::npos);
    getClientMessageText(70, Str("ignored"), out); // no "%": the text as it is
    EXPECT_EQ(std::string(out.ptr()), resourceString("xnresrc.dll", 209));
    getClientMessageText(5, Str("ignored"), out);
    EXPECT_TRUE(out.isEmpty());
    out = "same.txt"; // the insert may be the output itself
    getClientMessageText(140, out, out);
    EXPECT_EQ(std::string(out.ptr()),
              withFirstInsert(resourceString("xnresrc.dll", 210), "same.txt"));
    EXPECT_EQ(writeMsgToBuffer(612, nullptr, "lp1"), 1);
}

TEST_F(MessageTextTest, InsertAtTheEndOfATextIsNotReadPast)
{
    DynamicLinkLibrary saved = resourceLibrary;
    resourceLibrary = DynamicLinkLibrary(Str("xntestlib.dll"), 1);
    Str out;
    getClientMessageText(70, Str("X"), out); // "ends with a percent %"
    EXPECT_EQ(out, "ends with a percent X");
    getClientMessageText(140, Str("X"), out); // no insert
    EXPECT_EQ(out, "no insert here");
    getClientMessageText(4, Str("X"), out); // only the first insert is filled
    EXPECT_EQ(out, "first X then %s");

    // A generic text that cannot take the number is not used as a format.
    char buf[1024];
    EXPECT_EQ(writeMsgToBuffer(424242, buf), 1);
    EXPECT_STREQ(buf, "MSG: 424242");
    resourceLibrary = saved;
}

TEST_F(MessageTextTest, ServerTextsFromTheCatalogueOfTheLocale)
{
    char buf[1024];
    EXPECT_EQ(writeMsgToBuffer(612, buf, "lp1"), 0);
    EXPECT_STREQ(buf, "5010-612 Printer lp1 is not accepting jobs.");
    EXPECT_EQ(writeMsgToBuffer(650, buf, "17", "anna"), 0);
    EXPECT_STREQ(buf, "5010-650 Job 17 was deleted by anna.");

    // Not in the catalogue, but a client number: the client text with the caller's arguments.
    EXPECT_EQ(writeMsgToBuffer(140, buf, "in.ps"), 0);
    EXPECT_EQ(std::string(buf), withFirstInsert(resourceString("xnresrc.dll", 210), "in.ps"));

    // Neither: the generic text with the number.
    EXPECT_EQ(writeMsgToBuffer(99999, buf), 1);
    EXPECT_EQ(std::string(buf), formatted(resourceString("xnresrc.dll", 208), 99999));
    EXPECT_NE(std::string(buf).find("99999"), std::string::npos);

    EXPECT_EQ(writeMsgToFile(612, stdout, "lp1"), 0);
}

TEST_F(MessageTextTest, WithoutTheResourceLibraryTheNumberStands)
{
    DynamicLinkLibrary saved = resourceLibrary;
    resourceLibrary = DynamicLinkLibrary(Str("nosuchlibrary.dll"), 1);
    char buf[1024];
    EXPECT_EQ(writeMsgToBuffer(140, buf, "x"), 1);
    EXPECT_STREQ(buf, "MSG: 140");
    Str out("old");
    getClientMessageText(140, out);
    EXPECT_TRUE(out.isEmpty());
    // Running out of memory is still said, in words that need neither the library nor memory.
    getClientMessageText(70, out);
    EXPECT_EQ(out, "Not enough memory.");
    getClientMessageText(70, Str("ignored"), out);
    EXPECT_EQ(out, "Not enough memory.");
    resourceLibrary = saved;
}

TEST_F(MessageTextTest, CallerBufferIsNeverOverrun)
{
    std::string longInsert(3000, 'y');
    for (unsigned long number : {612UL, 140UL}) {
        char buf[1024 + 64];
        std::memset(buf, '#', sizeof buf);
        writeMsgToBuffer(number, buf, longInsert.c_str());
        EXPECT_EQ(std::strlen(buf), 1023u) << number;
        EXPECT_EQ(std::string(buf + 1024, 64), std::string(64, '#')) << number;
    }
}

// Each locale case runs in a child: catalogue libraries stay loaded for a process's life.
TEST_F(MessageTextTest, GermanTextsAndTheEnglishFallback)
{
    // germanLoadError: how loading the German catalogue fails (0: it loads).
    auto serverText = [](const char* lang, DWORD germanLoadError, const char* expected,
                         int result) {
        TempWorkspace env;
        useLocale(env, lang);
        PlatformFailNext("library.load", static_cast<int>(germanLoadError), -1,
                         "xnservice_de_DE.dll");
        char buf[1024];
        int rc = writeMsgToBuffer(612, buf, "lp1");
        if (std::strcmp(buf, expected) != 0 || rc != result) {
            std::fprintf(stderr, "got %d \"%s\"\n", rc, buf);
            std::exit(1);
        }
        std::exit(0);
    };
    EXPECT_EXIT(serverText("de_DE.UTF-8", 0,
                           "5010-612 Drucker lp1 nimmt keine Druckauftr\xc3\xa4ge an.", 0),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        serverText("de_DE.UTF-8", ERROR_MOD_NOT_FOUND, "5010-612 Printer lp1 is not accepting jobs.", 0),
        ::testing::ExitedWithCode(0), "");
    // No Spanish catalogue is installed at all.
    EXPECT_EXIT(
        serverText("es_ES.UTF-8", 0, "5010-612 Printer lp1 is not accepting jobs.", 0),
        ::testing::ExitedWithCode(0), "");
    // Only a missing library falls back; one that fails otherwise gives no catalogue text.
    std::string generic = formatted(resourceString("xnresrc.dll", 208), 612);
    static std::string expectedGeneric;
    expectedGeneric = generic;
    EXPECT_EXIT(serverText("de_DE.UTF-8", ERROR_BAD_EXE_FORMAT, expectedGeneric.c_str(), 1),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(MessageTextTest, KvtmsgNumberingAndInserts)
{
    Str kvt("kvtmsg");
    EXPECT_EQ(messageCatalog(kvt, 3, 421, 1), "Queue %1$s holds %2$d jobs.");
    EXPECT_EQ(messageCatalog(kvt, 2, 421, 2), "%2$s was moved to %1$s.");
    EXPECT_EQ(messageCatalog(kvt, 3, 422, 1), "Spooler %1$s stopped; 100% of %1 done.");
    EXPECT_TRUE(messageCatalog(kvt, 3, 421, 3).isEmpty());
    EXPECT_TRUE(messageCatalog(Str("kvtmsg_none"), 3, 421, 1).isEmpty());

    Str out;
    ASSERT_TRUE(Str::Format(out, messageCatalog(kvt, 3, 421, 2).ptr(), "spool", "job 7"));
    EXPECT_EQ(out, "job 7 was moved to spool.");

    EXPECT_EQ(messageCatalog(Str("lurmsg.txt"), 3, 5010, 601),
              "5010-601 The request was accepted.");
    EXPECT_TRUE(messageCatalog(Str("lurmsg.txt"), 3, 5011, 601).isEmpty());
    EXPECT_TRUE(messageCatalog(Str("other.txt"), 3, 5010, 601).isEmpty());
    // An unknown locale code reads the first (English) row.
    EXPECT_EQ(messageCatalog(Str("lurmsg.txt"), 99, 5010, 601),
              "5010-601 The request was accepted.");
}

TEST_F(MessageTextTest, WinLocaleText)
{
    struct Row {
        const char* lang;
        const char* text;
    } rows[] = {{"en_US.UTF-8", "en_US"}, {"de_DE.UTF-8", "de_DE"}, {"ja_JP.UTF-8", "ja_JP"},
                {"C", "en_US"},           {"fr_FR", "fr_FR"},       {"sv_SE", "sv_SW"}};
    for (const Row& row : rows) {
        env.setEnv("LANG", row.lang);
        char buf[10];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(GetWinLocale(buf, sizeof buf), buf);
        EXPECT_STREQ(buf, row.text) << row.lang;
        EXPECT_EQ(std::string(buf + 5, 5), std::string(5, '\0')) << "cleared to bufLen";
    }
    char small[5] = "abcd";
    GetWinLocale(small, sizeof small);
    EXPECT_STREQ(small, "abcd");
}

} // namespace
