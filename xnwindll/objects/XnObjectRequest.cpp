// The request side of XnObject: the control file, the base operations that send one, and the
// connection that carries it.
#include "XnObject.h"

#include <cstring>
#include <new>
#include <vector>

#include "CTrace.h"
#include "Identity.h"
#include "MessageText.h"
#include "RequestAttributes.h"
#include "RequestLines.h"
#include "Socket.h"
#include "XnClient.h"
#include "XnResult.h"

namespace
{

// Returns false for exactly these seven codes, so their control files carry no "zc" class line.
// createControlFile uses the same answer both to skip the line-feed check on classOid and to leave
// out the line, so the check and the text always agree.
bool writesClassLine(XnObject::command_t code)
{
    switch (code) {
    case XnObject::XN_PR:
    case XnObject::XN_PROMOTE:
    case XnObject::XN_Q:
    case XnObject::XN_PR_CREATE:
    case XnObject::XN_ADD:
    case XnObject::XN_CLOSE:
    case XnObject::XN_REORDER:
        return false;
    default:
        return true;
    }
}

// Appends piece to text, all of it or nothing said: a request is never sent in part.
bool appendWhole(const char* bytes, int count, Str& text, Str& message)
{
    // Success needs the length to grow by exactly count. Example: 10 bytes plus a 5-byte piece
    // must give 15. A count of zero or less is taken as success without touching text. Callers
    // turn a false result into XN_OUT_OF_MEMORY.
    const int before = text.numBytes();
    if (count <= 0 || (text.appendCharArray(bytes, count) && text.numBytes() == before + count))
        return true;
    message = "the request text cannot be built whole; nothing was sent";
    return false;
}

} // namespace

// Always appends the same two lines and has no failure path, so it takes no message.
void XnObject::appendFindLines(Str& lines)
{
    lines += "zx";
    lines += FIND;
    lines += "=";
    lines += TRUE_VALUE;
    lines += "\nzs";
    lines += VALUE_ATTRIBUTES;
    lines += "\n";
}

int XnObject::appendValueLine(const char* key, const Str& value, Str& lines, Str& message)
{
    return RequestLines::appendLine(key, value, lines, message);
}

// "zx" and the text of a stored attribute; nothing when it is not stored (or, with
// skipDefault, when it asks for its default).
int XnObject::appendAttributeLine(const char* name, unsigned char skipDefault, Str& lines,
                                  Str& message) const
{
    // An attribute that is not stored is not an error: the call returns 0 and adds nothing. Only a
    // failing toString or append passes its code back.
    AttributeString attribute;
    if (getAttribute(Str(name), attribute) != 0)
        return 0;
    if (skipDefault && attribute.isDefault())
        return 0;
    Str text;
    int rc = attribute.toString(text);
    if (rc != 0)
        return rc;
    return appendValueLine("zx", text, lines, message);
}

int XnObject::appendListLines(Str& lines, Str& message) const
{
    // The requested list is sent even when it holds its default. Only the first value of FILTER is
    // sent, as a "zf" line. If that value cannot be read, the result is
    // XN_ATTRIBUTE_STORAGE_FAILED.
    int rc = appendAttributeLine(REQUESTED, 0, lines, message);
    if (rc != 0)
        return rc;
    AttributeString filter;
    if (getAttribute(Str(FILTER), filter) == 0) {
        Str first;
        if (filter.getNthValue(1, first) != 0)
            return XN_ATTRIBUTE_STORAGE_FAILED;
        return appendValueLine("zf", first, lines, message);
    }
    return 0;
}

int XnObject::createControlFile(command_t code, const Str& lines, Str& text, Str& message)
{
    // Every line-feed check runs before any text is built, and each refusal names the line its
    // field would have gone on. The class OID is checked only for codes that write a class line.
    CTrace trace("XnObject::createControlFile()", "TCCF");
    const bool classLine = writesClassLine(code);
    if (RequestLines::holdsLineFeed(userName))
        return RequestLines::refuse("zI", message);
    if (classLine && RequestLines::holdsLineFeed(classOid))
        return RequestLines::refuse("zc", message);
    if (RequestLines::holdsLineFeed(pendingAttributes))
        return RequestLines::refuse("zx", message);
    if (RequestLines::holdsLineFeed(objectName) || RequestLines::holdsLineFeed(bindingName))
        return RequestLines::refuse("zO", message);

    // With no user name, one is made as "user@host". The local host name is tried first, then the
    // socket's. Example: if GetUserNameA fails on host "h1", the name is "DEFAULT@h1". It is
    // stored in userName, so later requests skip this step.
    if (userName.isEmpty()) {
        Str host = getLocalHostName();
        if (host.isEmpty() && (Socket::getHostName(host) != 0 || host.isEmpty())) {
            getClientMessageText(XN_NO_LOCAL_HOST_NAME, message);
            return XN_NO_LOCAL_HOST_NAME;
        }
        char user[261];
        DWORD size = sizeof user;
        Str identity;
        if (GetUserNameA(user, &size))
            identity = user;
        else
            identity = "DEFAULT";
        identity += "@";
        identity += host;
        if (RequestLines::holdsLineFeed(identity))
            return RequestLines::refuse("zI", message);
        userName = identity;
    }

    // The first line is four bytes: "zC", the command code cast to one char, and a line feed.
    // sendCommand relies on this length.
    const char head[] = {'z', 'C', static_cast<char>(code), '\n', 0};
    text = head;

    // The "zI" line carries the user name quoted. The identity line that follows is built from the
    // unquoted name.
    Str quoted(userName);
    quoted.enquote('"');
    int rc = RequestLines::appendLine("zI", quoted, text, message);
    if (rc != 0)
        return rc;
    text += "zx";
    rc = RequestLines::appendIdentity(userName, Str("en_US"), "=", text, message);
    if (rc != 0)
        return rc;
    text += " ";
    text += IDENTITY_CLIENT;
    text += "=";
    text += IDENTITY_CLIENT_KIND;
    text += "\n";

    if (classLine) {
        text += "zc";
        text += classOid;
        text += "\n";
    }
    // Pending attributes go out in one "zx" line and are then cleared, so the next request does
    // not repeat them. If the append fails they stay pending.
    if (!pendingAttributes.isEmpty()) {
        text += "zx";
        if (!appendWhole(pendingAttributes.ptr(), pendingAttributes.numBytes(), text, message))
            return XN_OUT_OF_MEMORY;
        text += "\n";
        pendingAttributes = "";
    }
    if (!appendWhole(lines.ptr(), lines.numBytes(), text, message))
        return XN_OUT_OF_MEMORY;
    // A binding name gives "binding:object" even when the object name is empty. Without a binding,
    // the line appears only if there is an object name.
    if (bindingName.isEmpty()) {
        if (!objectName.isEmpty()) {
            text += "zO";
            text += objectName;
            text += "\n";
        }
    } else {
        text += "zO";
        text += bindingName;
        text += ":";
        text += objectName;
        text += "\n";
    }
    if (trace.logs(CTrace::LOG_BUFFERS))
        trace.writeBuffer("Control File", text.ptr(), text.numBytes());
    return 0;
}

XnClient* XnObject::makeClient(Str& message)
{
    // An empty binding sends the request to the remote host address instead.
    ThinBinding target = binding.getBinding().isEmpty() ? getRemoteHostAddress() : binding;
    int rc = 0;
    XnClient* client =
        new XnClient(rc, message, &target, LowerLayerNotifyCallback, this, &progress);
    if (!client)
        return nullptr;
    // A client whose constructor reported a nonzero code is deleted. Null is returned, and message
    // holds whatever the constructor wrote into it.
    if (rc != 0) {
        delete client;
        return nullptr;
    }
    return client;
}

int XnObject::sendCommand(const Str& text, Str& out, Str& message, XnClient* client)
{
    CTrace trace("XnObject::sendCommand()", "TCOB");
    // The client is owned here only when the caller passed none. It is deleted at the end whatever
    // the outcome, and deleting null does nothing.
    XnClient* own = nullptr;
    if (!client) {
        own = makeClient(message);
        if (!own)
            return 1;
        client = own;
    }

    // The DCE lines go behind the "zC" line.
    Str context;
    Str dceId;
    client->GetImportableContext(context);
    client->GetDceId(dceId);
    const char* bytes = text.ptr();
    // The "zD" and DCE lines are spliced in after the four-byte head line. Example: "zCx\nzI…"
    // becomes "zCx\n", then the DCE lines, then "zI…". A text shorter than four bytes is taken
    // whole as the head.
    const int head = text.numBytes() < 4 ? text.numBytes() : 4;
    Str full;
    full.loadBuffer(bytes, head);
    int rc = 0;
    if (!context.isEmpty())
        rc = RequestLines::appendLine("zD", context, full, message);
    if (rc == 0) {
        full += "zx";
        rc = RequestLines::appendDce(dceId, full, message);
    }
    if (rc == 0) {
        full += "\n";
        if (!appendWhole(bytes + head, text.numBytes() - head, full, message))
            rc = XN_OUT_OF_MEMORY;
    }
    if (rc == 0) {
        // The copy runs one byte past numBytes, so the byte after the text goes with it and is
        // counted in the length passed.
        std::vector<char> wire(full.ptr(), full.ptr() + full.numBytes() + 1);
        rc = client->sendCommand(wire.data(), static_cast<long>(wire.size()), message);
    }
    if (rc == 0) {
        // An owned client reads its single reply with getResponse. A borrowed client is kept open
        // for later pages: waitForResponse returns 1 for output, which counts here as success.
        if (own) {
            rc = own->getResponse(out, message);
        } else {
            rc = client->waitForResponse(out, message);
            if (rc == 1)
                rc = 0;
        }
    }
    delete own;
    return rc;
}

// Each request goes out on a new connection, because sendCommand is given no client.
int XnObject::sendRequest(command_t code, const Str& lines, Str& out, Str& message)
{
    Str text;
    int rc = createControlFile(code, lines, text, message);
    if (rc != 0)
        return rc;
    return sendCommand(text, out, message, nullptr);
}

// ---- base operations ----

int XnObject::control(const Str& a, const Str& b, Str& message)
{
    CTrace trace("XnObject::control()", "TCOB");
    Str lines;
    int rc = 0;
    // An empty a adds no "zo" line. An empty b falls back to the stored operation message, which
    // is left out when it holds its default.
    if (!a.isEmpty())
        rc = appendValueLine("zo", a, lines, message);
    if (rc == 0) {
        if (!b.isEmpty())
            rc = appendValueLine("zm", b, lines, message);
        else
            rc = appendAttributeLine(OPERATION_MESSAGE, 1, lines, message);
    }
    if (rc != 0)
        return rc;
    Str out;
    return sendRequest(XN_CONTROL, lines, out, message);
}

// create and set send every stored attribute, in store order.
int XnObject::sendAllAttributes(command_t code, Str& message)
{
    Str lines;
    const int count = getNumAttributes();
    // Attributes are indexed from 1. A missing element stops the build before anything is sent.
    // Defaults are sent too, because toString is used directly.
    for (int i = 1; i <= count; ++i) {
        const AttributeString* a = elementAt(i);
        if (!a)
            return XN_ATTRIBUTE_STORAGE_FAILED;
        Str text;
        int rc = a->toString(text);
        if (rc == 0)
            rc = appendValueLine("zx", text, lines, message);
        if (rc != 0)
            return rc;
    }
    Str out;
    return sendRequest(code, lines, out, message);
}

// The operations whose only own lines are the operation message and an optional tail.
int XnObject::sendWithOperationMessage(command_t code, const char* tail, Str& message)
{
    Str lines;
    int rc = appendAttributeLine(OPERATION_MESSAGE, 1, lines, message);
    if (rc != 0)
        return rc;
    // The tail is raw text already ending in its own line feed. An empty tail adds nothing.
    lines += tail;
    Str out;
    return sendRequest(code, lines, out, message);
}

int XnObject::create(Str& message)
{
    // Create is refused only when the record class says so. The other guarded operations are
    // refused for any record class.
    if (recordClass && recordClass->refusesCreate)
        return refuse("create()");
    CTrace trace("XnObject::create()", "TCOB");
    return sendAllAttributes(XN_CREATE, message);
}

int XnObject::set(Str& message)
{
    CTrace trace("XnObject::set()", "TCOB");
    return sendAllAttributes(XN_SET, message);
}

int XnObject::destroy(Str& message)
{
    CTrace trace("XnObject::destroy()", "TCOB");
    return sendWithOperationMessage(XN_DELETE, "zFno\n", message);
}

int XnObject::removeAllJobs(Str& message)
{
    if (recordClass)
        return refuse("removeAllJobs()");
    CTrace trace("XnObject::removeAllJobs()", "TCOB");
    return sendWithOperationMessage(XN_CLEAN, "zFno\n", message);
}

int XnObject::disable(Str& message)
{
    if (recordClass)
        return refuse("disable()");
    CTrace trace("XnObject::disable()", "TCOB");
    return sendWithOperationMessage(XN_DISABLE, "", message);
}

int XnObject::enable(Str& message)
{
    if (recordClass)
        return refuse("enable()");
    CTrace trace("XnObject::enable()", "TCOB");
    return sendWithOperationMessage(XN_ENABLE, "", message);
}

int XnObject::promote(Str& message)
{
    CTrace trace("XnObject::promote()", "TCOB");
    return sendWithOperationMessage(XN_PROMOTE, "", message);
}

int XnObject::resume(Str& message)
{
    if (recordClass)
        return refuse("resume()");
    CTrace trace("XnObject::resume()", "TCOB");
    return sendWithOperationMessage(XN_RESUME, "", message);
}

int XnObject::pause(unsigned char flag, Str& message, unsigned char async)
{
    if (recordClass)
        return refuse("pause()");
    CTrace trace("XnObject::pause()", "TCOB");
    // An asynchronous pause hands off before any lines are built. Otherwise a flag puts a "zj"
    // line between the operation message and the pause options.
    if (async)
        return startPause(flag, message);
    Str lines;
    int rc = appendAttributeLine(OPERATION_MESSAGE, 1, lines, message);
    if (rc == 0 && flag)
        lines += "zj\n";
    if (rc == 0)
        rc = appendAttributeLine(PAUSE_OPTION, 1, lines, message);
    if (rc == 0)
        rc = appendAttributeLine(PAUSE_OPTION_2, 1, lines, message);
    if (rc != 0)
        return rc;
    Str out;
    return sendRequest(XN_PAUSE, lines, out, message);
}

int XnObject::listAttributes(char**, int, int, int&, char*&, Str& message)
{
    CTrace trace("XnObject::listAttributes()", "TCOB");
    Str lines;
    int rc = appendListLines(lines, message);
    if (rc != 0)
        return rc;
    lines += "zg\nzs";
    lines += VALUE_ATTRIBUTES;
    lines += "\nzU\n";

    AttributeString requested;
    // The name is set first, so the requested attribute keeps its name even when none is stored
    // and getAttribute fails.
    requested.setName(Str(REQUESTED));
    getAttribute(Str(REQUESTED), requested);

    Str out;
    rc = sendRequest(XN_LS, lines, out, message);
    if (rc != 0)
        return rc;
    // The placeholders come from this object's own class (some classes make none); a reply
    // that cannot be read puts the attributes back as they were.
    XnObject saved;
    // The copy is taken after the reply has arrived. A failed send therefore leaves the attributes
    // untouched without needing it.
    saved.copyAttributes(*this);
    appendRequestedAttributes(requested);
    if (appendReturnedAttributes(out) != 0) {
        copyAttributes(saved);
        message = "the server's reply cannot be read into attributes";
        return 1;
    }
    return 0;
}

int XnObject::listAttributesForDisplay(Str& out, Str& message)
{
    CTrace trace("XnObject::listAttributesForDisplay()", "TCOB");
    Str lines;
    int rc = appendListLines(lines, message);
    if (rc != 0)
        return rc;
    lines += "zg\n";
    AttributeString form;
    // The first value of the display form chooses the attributes; with no form stored,
    // VALUE_ATTRIBUTES is used.
    if (getAttribute(Str(DISPLAY_FORM), form) == 0) {
        Str first;
        form.getNthValue(1, first);
        rc = appendValueLine("zs", first, lines, message);
        if (rc != 0)
            return rc;
    } else {
        lines += "zs";
        lines += VALUE_ATTRIBUTES;
        lines += "\n";
    }
    lines += "zU\n";
    Str reply;
    rc = sendRequest(XN_LS, lines, reply, message);
    // The reply is handed out even when rc is nonzero.
    out = reply;
    return rc;
}

int XnObject::displayAttributes(Str&, Str& message)
{
    CTrace trace("XnObject::displayAttributes()", "TCOB");
    Str lines;
    int rc = appendListLines(lines, message);
    if (rc != 0)
        return rc;
    // The reply is discarded; only the return code reaches the caller.
    lines += "zs";
    lines += VALUE_COLUMN;
    lines += "\nzU\nzj\n";
    Str out;
    return sendRequest(XN_LS, lines, out, message);
}

int XnObject::distill(const Str& name, Str& message)
{
    CTrace trace("XnObject::distill()", "TCOB");
    Str lines;
    // The name travels in a "zf" line, the same key appendListLines uses for a filter.
    int rc = appendValueLine("zf", name, lines, message);
    if (rc != 0)
        return rc;
    Str out;
    return sendRequest(XN_DISTILL, lines, out, message);
}

int XnObject::account(Str& message)
{
    CTrace trace("XnObject::account()", "TCOB");
    Str out;
    // The request carries only the control file's common lines.
    return sendRequest(XN_ACCOUNT, Str(), out, message);
}

// Operations that only some classes offer.
int XnObject::print(Str&, unsigned char)
{
    // The base class returns XN_NOT_SUPPORTED here, as in the four methods below. XnPrinter
    // replaces shutdown and space with real requests.
    return XN_NOT_SUPPORTED;
}

int XnObject::reorder(const Str&, ScheduleJob_t, Str&)
{
    return XN_NOT_SUPPORTED;
}

int XnObject::resubmit(const Str&, Str&)
{
    return XN_NOT_SUPPORTED;
}

int XnObject::shutdown(Str&, unsigned char)
{
    return XN_NOT_SUPPORTED;
}

int XnObject::space(Str&)
{
    return XN_NOT_SUPPORTED;
}
