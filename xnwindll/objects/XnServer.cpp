#include "XnServer.h"

namespace
{
const char* const CLASS_OID = "1.0.10175.1.3.3";
}

XnServer::XnServer() : XnObject(CLASS_OID) {}

XnServer::XnServer(const XnServer& other) : XnObject(other) {}

XnServer::~XnServer() = default;

XnServer& XnServer::operator=(const XnServer& other)
{
    XnObject::operator=(other);
    return *this;
}
