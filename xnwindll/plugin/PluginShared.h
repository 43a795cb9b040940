// Routines that the plug-in entry points share: narrowing the host's wide text, the probe of
// the local notification port and the message box of a resource string.
#pragma once

#include <string>

#include "Str.h"
#include "WinTypes.h"

// The box title of every plug-in message.
inline constexpr const WCHAR* PluginTitle = u"LumaSet";

// Copies the low byte of each wide character of source, up to and including the terminating
// zero, into target, which holds as many characters; no code-page conversion.
void NarrowWideString(const WCHAR* source, char* target);

// 1 when local TCP port 25 is taken (the notification receiver listens there), else 0.
int IsPort25InUse();

// Shows string id of luzeph's resources in a box titled "LumaSet", formatted with no insert
// when first is null, with first when second is null, else with both. The inserts are 8-bit
// texts (pointers where the host's convention passed 32-bit words).
void ShowResourceMessage(UINT id, const char* first, const char* second);

// A host string as the entry points take it: at most 511 characters of *text (a null pointer or
// string reads as empty), narrowed with NarrowWideString.
Str narrowedHostText(const WCHAR* const* text);
Str narrowedHostText(const WCHAR* text);

// 8-bit text of the process code page as wide text, cut to at most limit characters.
std::u16string wideText(const char* text, std::size_t limit);

// Wide text as UTF-8, the file names and texts of this platform.
std::string utf8Text(const WCHAR* text);
