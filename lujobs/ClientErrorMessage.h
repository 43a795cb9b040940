// A failure's text with its result number, as the job list reports every failure: the server's
// message when there is one, else the text of the number.
#pragma once

#include "Str.h"

class ClientErrorMessage : public Str
{
public:
    ClientErrorMessage(int result, const Str& text);

    int GetResult() const { return m_result; }
    // An information box with OK; nothing when the number is 0 and the text empty.
    void Show() const;

    // The text of a result number when the server gave none.
    static const char* ResultText(int result);

private:
    int m_result;
    bool m_nothing;
};
