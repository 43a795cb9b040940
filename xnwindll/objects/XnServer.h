// A server object: the container that printers and queues belong to.
#pragma once

#include "XnObject.h"

class XnServer : public XnObject
{
public:
    XnServer();
    XnServer(const XnServer& other);
    ~XnServer() override;
    XnServer& operator=(const XnServer& other);
};
