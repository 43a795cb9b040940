// An initial-value object for documents: the defaults a new document takes.
#pragma once

#include "XnObject.h"

class XnIVD : public XnObject
{
public:
    XnIVD();
    XnIVD(const XnIVD& other);
    ~XnIVD() override;
    XnIVD& operator=(const XnIVD& other);
};
