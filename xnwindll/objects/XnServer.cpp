#include "XnServer.h"

const char* const XnServer::CLASS_OID = "1.0.10175.1.3.3";

XnServer::XnServer() : XnObject(CLASS_OID) {}

XnServer::XnServer(const XnServer& other) : XnObject(other) {}

XnServer::~XnServer() = default;

XnServer& XnServer::operator=(const XnServer& other)
{
    XnObject::operator=(other);
    return *this;
}
