// A printer on the server.
#pragma once

#include "XnObject.h"

class XnPrinter : public XnObject
{
public:
    static const char* const CLASS_OID;

    XnPrinter();
    XnPrinter(const XnPrinter& other);
    ~XnPrinter() override;
    XnPrinter& operator=(const XnPrinter& other);
};
