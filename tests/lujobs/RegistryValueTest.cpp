// The job list's registry-backed value, and the user name the program takes at load.
#include "JobListFixture.h"

#include "FaultHooks.h"
#include "Identity.h"
#include "RegistryValue.h"

namespace
{

// Each test gets a fresh registry file. The configuration key holds a text, a dword that loads as
// 42, a 1023-character text and a 1024-character text. A second key under Other holds no values.
class RegistryValueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ws.setEnv("XN_REGISTRY", ws.path("registry").c_str());
        ws.write("registry",
                 "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset Vuzedi\\Configuration]\n"
                 "\"InstallPath\"=\"/opt/vuzedi\"\n"
                 "\"Count\"=dword:0000002a\n"
                 "\"Fits\"=\"" +
                     std::string(1023, 'f') +
                     "\"\n"
                     "\"Long\"=\"" +
                     std::string(1024, 'l') +
                     "\"\n"
                     "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Other\\Empty]\n");
    }
    TempWorkspace ws;
};

TEST_F(RegistryValueTest, LoadReadsTextsAndNumbersOfTheApplicationsSection)
{
    struct Case {
        const char* application;
        const char* section;
        const char* name;
        bool loaded;
        DWORD type;
        std::string text;
        DWORD number;
    };
    const Case cases[] = {
        {"Lumaset Vuzedi", "Configuration", "InstallPath", true, REG_SZ, "/opt/vuzedi", 0},
        {"Lumaset Vuzedi", "Configuration", "Count", true, REG_DWORD, "42", 42},
        // The buffer holds 1024 bytes, the terminator included.
        {"Lumaset Vuzedi", "Configuration", "Fits", true, REG_SZ, std::string(1023, 'f'), 0},
        {"Lumaset Vuzedi", "Configuration", "Long", false, REG_SZ, "", 0},
        {"Lumaset Vuzedi", "Configuration", "Missing", false, REG_SZ, "", 0},
        {"Other", "Empty", "InstallPath", false, REG_SZ, "", 0},
        {"Lumaset Vuzedi", "Nowhere", "InstallPath", false, REG_SZ, "", 0},
    };
    // For each failed load Type() stays REG_SZ, Text() is empty and Number() is 0. A dword's
    // Text() is its decimal form, and a text's Number() is 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryValue value(c.application, c.section, c.name);
        // The key path is built from the application and section as
        // Software\Norvel\<application>\<section>, whether or not the value loads.
        EXPECT_EQ(value.KeyPath(),
                  std::string("Software\\Norvel\\") + c.application + "\\" + c.section);
        EXPECT_EQ(value.Load(), c.loaded);
        EXPECT_EQ(value.IsLoaded(), c.loaded);
        EXPECT_EQ(value.Type(), c.type);
        EXPECT_EQ(value.Text(), c.text);
        EXPECT_EQ(value.Number(), c.number);
    }
}

TEST_F(RegistryValueTest, StoreWritesTheTextOrTheNumberIntoTheExistingKey)
{
    // The value is set without a Load first, and Store still succeeds because the key exists.
    RegistryValue path("Lumaset Vuzedi", "Configuration", "InstallPath");
    path.SetText("/srv/vuzedi");
    EXPECT_TRUE(path.Store());
    RegistryValue count("Lumaset Vuzedi", "Configuration", "Count");
    ASSERT_TRUE(count.Load());
    count.SetNumber(7);
    EXPECT_TRUE(count.Store());
    // A name the key does not hold yet, given REG_DWORD when constructed, is created by Store.
    // 4294967295 is the largest DWORD and must read back unsigned.
    RegistryValue fresh("Lumaset Vuzedi", "Configuration", "Fresh", REG_DWORD);
    fresh.SetNumber(4294967295u);
    EXPECT_TRUE(fresh.Store());

    // New objects read the values back, so the checks see what Store wrote rather than the
    // writers' own fields.
    RegistryValue again("Lumaset Vuzedi", "Configuration", "InstallPath");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Text(), "/srv/vuzedi");
    RegistryValue number("Lumaset Vuzedi", "Configuration", "Count");
    ASSERT_TRUE(number.Load());
    EXPECT_EQ(number.Type(), static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(number.Text(), "7");
    RegistryValue largest("Lumaset Vuzedi", "Configuration", "Fresh");
    ASSERT_TRUE(largest.Load());
    EXPECT_EQ(largest.Text(), "4294967295");

    // The key is opened, never made.
    RegistryValue elsewhere("Lumaset Vuzedi", "Nowhere", "InstallPath");
    elsewhere.SetText("x");
    // Store fails because the key is missing, and the following Load fails too, which shows no key
    // was made.
    EXPECT_FALSE(elsewhere.Store());
    EXPECT_FALSE(elsewhere.Load());
}

TEST(ProcessUserName, TakenAtLoadWithDefaultWhenTheNameCannotBeRead)
{
    const std::string user = WindowsUserName();
    // The next read of the user name fails with access denied, so ReadProcessUserName falls back
    // to "DEFAULT".
    PlatformFailNext("identity.user", ERROR_ACCESS_DENIED, -1);
    EXPECT_EQ(ReadProcessUserName(), "DEFAULT");
    // The process's name was taken when the program loaded.
    EXPECT_EQ(ProcessUserName(), user);
    // With failures cleared, a fresh read returns the real name again.
    PlatformClearFailures();
    EXPECT_EQ(ReadProcessUserName(), user);
}

class JobListStartUpTest : public JobListFixture
{
};

TEST_F(JobListStartUpTest, StartUpBuildsTheInstallPathValueAndTheViewsImageLists)
{
    open("p1");
    // Start-up builds the value for the configuration key but does not load it, so IsLoaded()
    // stays false.
    const RegistryValue& installPath = app->InstallPathValue();
    EXPECT_EQ(installPath.KeyPath(), "Software\\Norvel\\Lumaset Vuzedi\\Configuration");
    EXPECT_FALSE(installPath.IsLoaded());
    // The list reports one image for TRUE and one for FALSE, so each image list the view sets
    // holds a single image.
    EXPECT_EQ(UiCall([&] { return list().GetImageCount(TRUE); }), 1);
    EXPECT_EQ(UiCall([&] { return list().GetImageCount(FALSE); }), 1);
}

} // namespace
