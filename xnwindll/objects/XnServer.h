// A server object: the container that printers and queues belong to. It shuts its server
// down, and a process-wide switch keeps requested attributes that a reply did not carry out
// of the server objects read from it.
#pragma once

#include "XnObject.h"

class XnServer : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.3";

    XnServer();
    // The text goes to the locale field.
    explicit XnServer(const Str& locale);
    // The object's own server binding, made from host and port.
    XnServer(const Str& host, const Str& port);
    XnServer(const XnServer& other);
    ~XnServer() override;
    XnServer& operator=(const XnServer& other);

    // The server argument is not used: the server object names its own list.
    void getAclName(const Str& server, Str& name) const override;
    // Not supported for this class: 4, nothing sent, the message left as it was.
    int create(Str& message) override;
    // Request 17 with the operation message and the "when" option; on a worker when async is
    // set (its end reaches the command callback).
    int shutdown(Str& message, unsigned char async) override;
    // With the switch set: no placeholders, the store is only emptied.
    int appendRequestedAttributes(const AttributeString& requested) override;

    static void setIgnoreUnavailableAttributes(int on);

private:
    static inline int ignoreUnavailableAttributes = 0;
};
