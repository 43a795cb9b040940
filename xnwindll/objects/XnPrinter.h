// A printer on the server.
#pragma once

#include "XnObject.h"

class XnPrinter : public XnObject
{
public:
    XnPrinter();
    XnPrinter(const XnPrinter& other);
    ~XnPrinter() override;
    XnPrinter& operator=(const XnPrinter& other);
};
