// An auxiliary sheet (banner, separator or trailer page) on the server.
#pragma once

#include "XnObject.h"

class XnAuxSheet : public XnObject
{
public:
    XnAuxSheet();
    XnAuxSheet(const XnAuxSheet& other);
    ~XnAuxSheet() override;
    XnAuxSheet& operator=(const XnAuxSheet& other);
};
