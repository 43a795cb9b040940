// A control's text copied into a caller's buffer: cut to the buffer, terminated inside it, never
// split inside a character, and not a byte written past it.
#include "Library.h"
#include "UiTest.h"

#include <string>
#include <vector>

namespace
{

// The layer test template 100 of xntestlib; button 106 carries the texts.
class TextDialog : public CDialog
{
public:
    TextDialog() : CDialog(100) {}
};

class CWndTest : public UiTest
{
protected:
    static void SetUpTestSuite()
    {
        // Loaded once for the suite; the ASSERT stops setup when the library is missing.
        module = LoadLibrary("xntestlib.dll");
        ASSERT_NE(module, nullptr);
        AfxSetResourceHandle(module);
    }

    // Runs fn on the dialog's button 106 once its text is set.
    template <class Fn>
    static void onButton(const std::string& text, Fn fn)
    {
        // Each call queues one script and shows one dialog, so each script is used by its own
        // DoModal; the captured references live until DoModal returns.
        UiScriptAdd("dialog 100", UiAnswer()
                                      .call([&](CWnd& w) {
                                          CWnd* button = static_cast<CDialog&>(w).GetDlgItem(106);
                                          ASSERT_NE(button, nullptr);
                                          // Each case sets its own text before fn reads it back.
                                          button->SetWindowText(text.c_str());
                                          fn(*button);
                                      })
                                      .click(IDCANCEL));
        TextDialog dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }

    static inline HMODULE module = nullptr;
};

// Bytes past the stated size are filled with this many 0x5A markers to catch any write beyond it.
const int GUARD = 8;

TEST_F(CWndTest, EightBitCopiesStayInsideTheBuffer)
{
    struct Case {
        std::string text;
        int size;
        std::string copied;
    };
    const std::string e = "\xC3\xA9"; // é, two bytes
    // The size includes the terminator: "abcdef" with 4 keeps "abc"; e+e+e with 4 has room for 3
    // bytes, so one two-byte é; "a"+e with 3 has room for 2, and é would need bytes 1 and 2, so
    // only "a".
    const Case cases[] = {
        {"abcdef", 4, "abc"},   {"abc", 4, "abc"},           {"abcd", 4, "abc"},
        {"", 1, ""},            {"abc", 1, ""},              {e + e + e, 4, e},
        {"a" + e, 3, "a"},      {std::string(300, 'n'), 256, std::string(255, 'n')},
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(static_cast<size_t>(c.size + GUARD), '\x5A');
        int copied = -1;
        onButton(c.text, [&](CWnd& button) { copied = button.GetWindowText(buffer.data(), c.size); });
        // The returned count excludes the terminator.
        EXPECT_EQ(copied, static_cast<int>(c.copied.size())) << c.text << " " << c.size;
        EXPECT_EQ(std::string(buffer.data()), c.copied) << c.text << " " << c.size;
        for (int i = c.size; i < c.size + GUARD; ++i)
            EXPECT_EQ(buffer[static_cast<size_t>(i)], '\x5A') << c.text << " byte " << i;
    }
    // No room at all: nothing is written.
    char none[GUARD];
    std::fill(none, none + GUARD, '\x5A');
    // A size of 0 writes nothing, not even a terminator, and returns 0.
    onButton("abc", [&](CWnd& button) { EXPECT_EQ(button.GetWindowText(none, 0), 0); });
    EXPECT_EQ(none[0], '\x5A');
}

TEST_F(CWndTest, WideCopiesStayInsideTheBuffer)
{
    struct Case {
        std::string text;
        int size;
        std::u16string copied;
    };
    // The size counts UTF-16 units; the emoji is a surrogate pair, so size 3 has room for 2 units
    // and keeps only "a", while size 4 fits "a", the pair and the terminator.
    const Case cases[] = {
        {"abcdef", 4, u"abc"},
        {"abc", 4, u"abc"},
        {"", 1, u""},
        {"a\xF0\x9F\x98\x80", 3, u"a"}, // the pair is not split
        {"a\xF0\x9F\x98\x80", 4, u"a\U0001F600"},
    };
    for (const Case& c : cases) {
        std::vector<WCHAR> buffer(static_cast<size_t>(c.size + GUARD), WCHAR(0x5A5A));
        int copied = -1;
        onButton(c.text, [&](CWnd& button) { copied = button.GetWindowText(buffer.data(), c.size); });
        EXPECT_EQ(copied, static_cast<int>(c.copied.size())) << c.text << " " << c.size;
        EXPECT_EQ(std::u16string(buffer.data()), c.copied) << c.text << " " << c.size;
        for (int i = c.size; i < c.size + GUARD; ++i)
            EXPECT_EQ(buffer[static_cast<size_t>(i)], WCHAR(0x5A5A)) << c.text << " unit " << i;
    }
}

} // namespace
