// The fax (160) and e-mail (161) destination dialogs in the desktop layer's template text: one
// body serves both resource sets that carry them, luzeph's own with OK and Cancel, the resource
// library's (the port monitor's) with Help beside them. The edits take what is typed; the code
// reads at most 511 characters of each.
#pragma once

#include "StringTable.h"

#include <array>
#include <cstddef>

// Two texts joined at compile time.
template <std::size_t A, std::size_t B>
constexpr std::array<char, A + B - 1> joinTemplate(const char (&a)[A], const char (&b)[B])
{
    // The result has A + B - 1 characters: a gives its A - 1 characters without its zero and b
    // gives all B, zero included, so the joined text ends in exactly one zero; "ab" (A 3) and "c"
    // (B 2) give "abc" and its zero.
    std::array<char, A + B - 1> out{};
    for (std::size_t i = 0; i + 1 < A; ++i)
        out[i] = a[i];
    // b starts at index A - 1, where a's zero would have stood.
    for (std::size_t i = 0; i < B; ++i)
        out[A - 1 + i] = b[i];
    return out;
}

// Every body line ends in a newline, so the button lines appended after it start on lines of their
// own; the fax body holds six edits and the e-mail body four.
inline constexpr char FaxDialogBody[] = R"tpl(caption "LumaSet Fax"
size 210 241
icon    -1    7   7  20  20 "162"
static  -1   34   6 169  10 "Specify the fax number.  Your file will be"
static  -1   34  15 169  10 "faxed with a cover sheet that includes"
static  -1   34  24 169  10 "the following information."
static  -1    7  42  70  10 "Fax number"
edit  1022   80  40 123  12 ""
static  -1    7  60  70  10 "Subject"
edit  1023   80  58 123  12 ""
group   -1    7  78 196  52 "To"
static  -1   14  92  76  10 "Name"
edit  1025   92  90 104  12 ""
static  -1   14 110  76  10 "Company"
edit  1026   92 108 104  12 ""
group   -1    7 138 196  52 "From"
static  -1   14 152  76  10 "Name"
edit  1027   92 150 104  12 ""
static  -1   14 170  76  10 "Call back number"
edit  1028   92 168 104  12 ""
)tpl";
inline constexpr auto FaxDialogText = joinTemplate(FaxDialogBody, R"tpl(button 1 97 220 50 14 "OK" default
button 2 153 220 50 14 "Cancel"
)tpl");
// The Help variant moves OK and Cancel 56 units left, from 97 to 41 and from 153 to 97, so Help
// (id 9) takes Cancel's place at 153; the e-mail's move from 95 and 151 the same way.
inline constexpr auto FaxHelpDialogText = joinTemplate(FaxDialogBody, R"tpl(button 1 41 220 50 14 "OK" default
button 2 97 220 50 14 "Cancel"
button 9 153 220 50 14 "Help"
)tpl");
// The pointer points into an inline constexpr array of static storage, so it stays valid for the
// whole run and names the same text in every translation unit.
inline constexpr const char* FaxDialogTemplate = FaxDialogText.data();
inline constexpr const char* FaxHelpDialogTemplate = FaxHelpDialogText.data();

inline constexpr char EMailDialogBody[] = R"tpl(caption "LumaSet E-Mail"
size 208 231
icon    -1    7   7  20  20 "163"
static  -1   34   6 167  10 "Specify the e-mail address.  Your file will"
static  -1   34  15 167  10 "be converted to a viewable PDF file and"
static  -1   34  24 167  10 "will be e-mailed."
static  -1    7  42 120  10 "To e-mail address"
edit  1031    7  53 194  12 ""
static  -1    7  71 120  10 "From e-mail address"
edit  1032    7  82 194  12 ""
static  -1    7 100 120  10 "Subject"
edit  1034    7 111 194  12 ""
static  -1    7 129 160  10 "Text to include in the e-mail"
medit 1035    7 140 194  62 ""
)tpl";
inline constexpr auto EMailDialogText = joinTemplate(EMailDialogBody, R"tpl(button 1 95 210 50 14 "OK" default
button 2 151 210 50 14 "Cancel"
)tpl");
inline constexpr auto EMailHelpDialogText = joinTemplate(EMailDialogBody, R"tpl(button 1 39 210 50 14 "OK" default
button 2 95 210 50 14 "Cancel"
button 9 151 210 50 14 "Help"
)tpl");
inline constexpr const char* EMailDialogTemplate = EMailDialogText.data();
inline constexpr const char* EMailHelpDialogTemplate = EMailHelpDialogText.data();

// Only the OK and Cancel variants are listed: the fax under 160 and the e-mail under 161.
inline constexpr DialogResource destinationDialogs[] = {{160, FaxDialogTemplate},
                                                        {161, EMailDialogTemplate}};
