// An initial-value object for jobs: the defaults a new job takes.
#pragma once

#include "XnObject.h"

class XnIVJ : public XnObject
{
public:
    XnIVJ();
    XnIVJ(const XnIVJ& other);
    ~XnIVJ() override;
    XnIVJ& operator=(const XnIVJ& other);
};
