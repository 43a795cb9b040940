// Routines that the plug-in entry points share: narrowing the host's wide text, the probe of
// the local notification port and the message box of a resource string.
#pragma once

#include <string>

#include "Str.h"
#include "WinTypes.h"

// The box title of every plug-in message.
inline constexpr const WCHAR* PluginTitle = u"LumaSet";

// Writes source, up to and including its terminating zero, into target as UTF-8: the 8-bit
// text of file names, requests and every other road on this platform. target holds three bytes
// per wide character and one for the zero; half of a surrogate pair becomes "?".
void NarrowWideString(const WCHAR* source, char* target);

// 1 when local TCP port 25 is taken (the notification receiver listens there), else 0.
int IsPort25InUse();

// Shows string id of luzeph's resources in a box titled "LumaSet", formatted with no insert
// when first is null, with first when second is null, else with both. The inserts are 8-bit
// texts (pointers where the host's convention passed 32-bit words). The box's answer: 0 when
// no person could see it (or the string is missing).
int ShowResourceMessage(UINT id, const char* first, const char* second);

// A host string as the entry points take it (texts, fields and the file path alike): at most
// 511 characters of *text, a surrogate pair never split (a null pointer or string reads as
// empty), narrowed with NarrowWideString.
Str narrowedHostText(const WCHAR* const* text);
Str narrowedHostText(const WCHAR* text);

// Cuts text to at most limit UTF-16 units, never between the halves of a surrogate pair.
void cutWideText(std::u16string& text, std::size_t limit);

// 8-bit text of the process code page as wide text, cut to at most limit characters.
std::u16string wideText(const char* text, std::size_t limit);
