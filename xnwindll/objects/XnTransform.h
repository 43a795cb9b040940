// A transform: a conversion step the server applies to documents.
#pragma once

#include "XnObject.h"

class XnTransform : public XnObject
{
public:
    XnTransform();
    XnTransform(const XnTransform& other);
    ~XnTransform() override;
    XnTransform& operator=(const XnTransform& other);
};
