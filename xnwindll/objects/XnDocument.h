// One document of a job; its object name is the client file that holds its content.
#pragma once

#include "XnObject.h"

class XnDocument : public XnObject
{
public:
    XnDocument();
    XnDocument(const XnDocument& other);
    ~XnDocument() override;
    XnDocument& operator=(const XnDocument& other);
};
