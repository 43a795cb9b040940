/*
 * Chooses a failure's text, preferring the server's message over the result number's own text, and
 * shows it unless there is nothing to tell.
 */
#include "ClientErrorMessage.h"

#include "MessageBox.h"

ClientErrorMessage::ClientErrorMessage(int result, const Str& text)
    : Str(text.isEmpty() ? Str(ResultText(result)) : text), m_result(result),
      m_nothing(result == 0 && text.isEmpty())
{
}

const char* ClientErrorMessage::ResultText(int result)
{
    switch (result) {
    case 69:
        return "An internal error occurred!";
    case 70:
        return "Out of memory!";
    case 450:
        return "Cannot determine a host name. Check settings.";
    case 452:
        return "Cannot connect to client daemon!";
    default:
        return "Unknown error?";
    }
}

void ClientErrorMessage::Show() const
{
    if (m_nothing)
        return;
    AfxMessageBox(ptr(), MB_OK | MB_ICONINFORMATION);
}
