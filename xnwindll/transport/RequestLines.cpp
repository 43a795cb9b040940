/*
 * Appends request lines to a text, checking each value for a line feed before anything is written,
 * so a refused value leaves the text as it was and fills the message instead. The identity line
 * joins the user attributes with the caller's assign text, and the DCE line writes a true or false
 * value with the identity only when one is given.
 */
#include "RequestLines.h"

#include "RequestAttributes.h"
#include "XnResult.h"

#include <cstring>

namespace
{

// The prefix is joined to the value before enquote, so it falls inside the quotes with the value.
Str quoted(const char* prefix, const Str& value)
{
    Str text(prefix);
    text += value;
    text.enquote('"');
    return text;
}

} // namespace

int RequestLines::appendLine(const char* key, const Str& value, Str& text, Str& message)
{
    if (holdsLineFeed(value))
        return refuse(key, message);
    text += key;
    text += value;
    text += "\n";
    return 0;
}

int RequestLines::appendIdentity(const Str& user, const Str& locale, const char* assign, Str& text,
                                 Str& message)
{
    // Both values are checked before the first append, so a refused locale leaves no half-written
    // identity.
    if (holdsLineFeed(user))
        return refuse("zI", message);
    if (holdsLineFeed(locale))
        return refuse("zx", message);
    text += IDENTITY_USER;
    text += assign;
    text += quoted("", user);
    text += " ";
    text += IDENTITY_LOCALE;
    text += assign;
    // The locale goes in unquoted, unlike the user and its names.
    text += locale;
    text += " ";
    text += IDENTITY_NAMES;
    text += assign;
    text += quoted(IDENTITY_NAME_PREFIX, user);
    text += " ";
    text += quoted(IDENTITY_NAME_PREFIX_2, user);
    return 0;
}

int RequestLines::appendDce(const Str& dceId, Str& text, Str& message)
{
    if (holdsLineFeed(dceId))
        return refuse("zx", message);
    text += DCE_IDENTIFIED;
    text += " = ";
    // An empty id writes only the false value, with no identity attribute after it.
    if (dceId.isEmpty()) {
        text += FALSE_VALUE;
    } else {
        text += TRUE_VALUE;
        text += " ";
        text += DCE_IDENTITY;
        text += " = ";
        text += dceId;
    }
    return 0;
}

bool RequestLines::holdsLineFeed(const Str& value)
{
    // memchr over numBytes rather than a C-string search, so a line feed after an embedded zero
    // byte is still found.
    return std::memchr(value.ptr(), '\n', static_cast<size_t>(value.numBytes())) != nullptr;
}

int RequestLines::refuse(const char* key, Str& message)
{
    message = "request value of ";
    message += key;
    message += " holds a line feed";
    return XN_PROTOCOL_FAILURE;
}
