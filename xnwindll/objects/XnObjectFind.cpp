// Finding objects: the list request for the objects of one class, read back into new objects
// that the caller owns; in one reply, or page by page over a connection the caller keeps in a
// context between calls.
#include "XnObject.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "CTrace.h"
#include "MessageText.h"
#include "RequestAttributes.h"
#include "RequestLines.h"
#include "SimpleListIterator.h"
#include "XnClient.h"
#include "XnJob.h"
#include "XnResult.h"

namespace
{

const char* const ANNOUNCEMENT = "TOTAL_OBJECTS=";
const int ANNOUNCEMENT_LENGTH = 14;
// Separates the names of the named-objects form inside the query's object name.
const char* const NAME_JOIN = "\nzO";
const size_t NAME_JOIN_LENGTH = 3;

// The number behind "TOTAL_OBJECTS=", held at INT_MAX; false when the text is no announcement.
bool announced(const Str& reply, int& number)
{
    if (reply.numBytes() < ANNOUNCEMENT_LENGTH ||
        std::strncmp(reply.ptr(), ANNOUNCEMENT, ANNOUNCEMENT_LENGTH) != 0)
        return false;
    long long n = 0;
    for (const char* p = reply.ptr() + ANNOUNCEMENT_LENGTH; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > INT_MAX)
            n = INT_MAX;
    }
    number = static_cast<int>(n);
    return true;
}

int addHeld(int total, int more)
{
    long long sum = static_cast<long long>(total) + more;
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// Ends a paged sequence: the connection goes and the caller's context is cleared.
void closeSequence(void*& context)
{
    delete static_cast<XnClient*>(context);
    context = nullptr;
}

} // namespace

int XnObject::appendFindLines(unsigned char paged, int chunkSize, unsigned char now, Str& lines,
                              Str& message) const
{
    int rc = appendAttributeLine(REQUESTED, 0, lines, message);
    if (rc != 0)
        return rc;
    AttributeString filter;
    if (getAttribute(Str(FILTER), filter) == 0) {
        Str first; // empty when the filter has no value
        filter.getNthValue(1, first);
        rc = appendValueLine("zf", first, lines, message);
        if (rc != 0)
            return rc;
    }
    appendFindLines(lines);
    if (paged) {
        lines += "zVCHUNKSIZE=";
        lines.append(chunkSize);
        lines += "\n";
    }
    lines += "zU\n";
    if (now == 1) {
        lines += "zx";
        lines += PAUSE_OPTION;
        lines += "=1.2.840.113554.1.1.6.213.0\n";
    }
    return 0;
}

// The request of a find. The named-objects form keeps its names joined in the object name;
// each becomes a "zO" line of its own, in order, behind the operation lines. The join is the line
// feed and key of the next line, so the joined names go out whole once no name holds a line feed
// of its own: one that is not part of a join.
int XnObject::buildFindRequest(unsigned char paged, int chunkSize, unsigned char now, Str& text,
                               Str& message)
{
    Str lines;
    int rc = appendFindLines(paged, chunkSize, now, lines, message);
    if (rc != 0)
        return rc;
    const std::string_view joined(objectName.ptr(), static_cast<size_t>(objectName.numBytes()));
    if (!bindingName.isEmpty() || joined.find(NAME_JOIN) == std::string_view::npos)
        return createControlFile(XN_LS, lines, text, message);

    for (size_t at = joined.find('\n'); at != std::string_view::npos;
         at = joined.find('\n', at + 1)) {
        if (joined.compare(at, NAME_JOIN_LENGTH, NAME_JOIN) != 0)
            return RequestLines::refuse("zO", message);
    }
    lines += "zO";
    lines += objectName;
    lines += "\n";
    Str names(objectName);
    objectName = "";
    rc = createControlFile(XN_LS, lines, text, message);
    objectName = names;
    return rc;
}

// Reads a list reply into new objects of this query's class; jobs carry their documents.
int XnObject::readFoundObjects(const Str& reply, SimpleStorage<XnObject*>& out, Str& message)
{
    AttributeString requested;
    requested.setName(Str(REQUESTED));
    getAttribute(Str(REQUESTED), requested);
    int rc = classOid == XnJob::CLASS_OID ? appendJobObjects(requested, reply, out)
                                          : appendObjects(requested, reply, out);
    if (rc == XN_OUT_OF_MEMORY)
        getClientMessageText(XN_OUT_OF_MEMORY, message);
    else if (rc != 0)
        message = "the server's reply cannot be read into objects";
    return rc;
}

int XnObject::findObjects(SimpleStorage<XnObject*>& out, Str& message, unsigned char async,
                          unsigned char now)
{
    CTrace trace("XnObject::findObjects(SimpleStorage<XnObject*>&, Str&, unsigned char, "
                 "unsigned char)",
                 "TCOB");
    if (async)
        return startFindObjects(out);
    Str text;
    int rc = buildFindRequest(0, 0, now, text, message);
    if (rc != 0)
        return rc;
    Str reply;
    rc = sendCommand(text, reply, message, nullptr);
    // A failed send still hands over what the server listed before its error.
    Str readMessage;
    int read = readFoundObjects(reply, out, readMessage);
    if (rc == 0 && read != 0) {
        message = readMessage;
        rc = read;
    }
    return rc;
}

int XnObject::findObjects(const Str& classOid, const Str& bindingName,
                          const AttributeString& filter, const AttributeString& requested,
                          SimpleStorage<XnObject*>& out, Str& message, unsigned char now)
{
    XnObject query;
    query.setObjectClass(classOid);
    query.setBindingName(bindingName);
    int rc = query.storeQuery(filter, requested);
    return rc != 0 ? rc : query.findObjects(out, message, 0, now);
}

int XnObject::findObjects(const Str& classOid, const SimpleList<Str>& names,
                          const AttributeString& filter, const AttributeString& requested,
                          SimpleStorage<XnObject*>& out, Str& message, unsigned char now)
{
    if (names.count() == 0)
        return 0;
    XnObject query;
    query.setObjectClass(classOid);
    query.joinNames(names);
    int rc = query.storeQuery(filter, requested);
    return rc != 0 ? rc : query.findObjects(out, message, 0, now);
}

int XnObject::findObjects(const Str& classOid, const Str& bindingName,
                          const AttributeString& filter, const SimpleList<AttributeString>& more,
                          const AttributeString& requested, SimpleStorage<XnObject*>& out,
                          int chunk, int& total, int& chunkSize, void*& context, Str& message,
                          unsigned char now)
{
    // On the heap, like every object of the library: the query is gone before the next page.
    XnObject* query = new XnObject;
    if (!query)
        return XN_OUT_OF_MEMORY;
    query->setObjectClass(classOid);
    query->setBindingName(bindingName);
    int rc = query->findPageOf(filter, more, requested, out, chunk, total, chunkSize, context,
                               message, now);
    delete query;
    return rc;
}

int XnObject::findObjects(const Str& classOid, const SimpleList<Str>& names,
                          const AttributeString& filter, const SimpleList<AttributeString>& more,
                          const AttributeString& requested, SimpleStorage<XnObject*>& out,
                          int chunk, int& total, int& chunkSize, void*& context, Str& message,
                          unsigned char now)
{
    CTrace trace("XnObject::findObjects(named, paged)", "TCOB");
    if (chunk == 1 && names.count() == 0)
        return 0;
    XnObject* query = new XnObject;
    if (!query)
        return XN_OUT_OF_MEMORY;
    query->setObjectClass(classOid);
    if (chunk == 1) {
        if (trace.logs(CTrace::LOG_COMMENTS))
            trace.writeComment("Finding first object");
        query->joinNames(names);
    }
    int rc = query->findPageOf(filter, more, requested, out, chunk, total, chunkSize, context,
                               message, now);
    delete query;
    return rc;
}

void XnObject::joinNames(const SimpleList<Str>& names)
{
    // An empty name still gets its object line: the join goes between every two names.
    Str joined;
    bool first = true;
    SimpleListIterator it(names);
    for (const Str* name; (name = static_cast<const Str*>(it.next()));) {
        if (!first)
            joined += NAME_JOIN;
        joined += *name;
        first = false;
    }
    objectName = joined;
}

int XnObject::storeQuery(const AttributeString& filter, const AttributeString& requested)
{
    int rc = 0;
    if (filter.getNumValues() > 0)
        rc = setUniqueAttribute(filter);
    if (rc == 0 && requested.getNumValues() > 0)
        rc = setUniqueAttribute(requested);
    return rc;
}

// The common part of the paged statics, on their query object.
int XnObject::findPageOf(const AttributeString& filter, const SimpleList<AttributeString>& more,
                         const AttributeString& requested, SimpleStorage<XnObject*>& out, int chunk,
                         int& total, int& chunkSize, void*& context, Str& message,
                         unsigned char now)
{
    CTrace trace("XnObject::findObjects(paged)", "TCOB");
    int rc = storeQuery(filter, requested);
    if (rc != 0)
        return rc;
    if (more.count() > 0) {
        Str text;
        SimpleListIterator it(more);
        while (const AttributeString* a = static_cast<const AttributeString*>(it.next())) {
            Str one;
            rc = a->toString(one);
            if (rc != 0)
                return rc;
            text += one;
            text += " ";
        }
        appendAttributesString(text);
    }
    if (chunk == 1) {
        // The connection outlives this query object, so it reports progress to nobody.
        ThinBinding target = binding.getBinding().isEmpty() ? getRemoteHostAddress() : binding;
        int made = 0;
        XnClient* client = new XnClient(made, message, &target, nullptr, nullptr, nullptr);
        if (client && made != 0) {
            delete client;
            client = nullptr;
        }
        if (!client) {
            if (trace.logs(CTrace::LOG_COMMENTS))
                trace.writeComment("Unable to contact client");
            return 1;
        }
        context = client;
        if (trace.logs(CTrace::LOG_VARIABLES))
            trace.writeValue("continuation_context=", reinterpret_cast<unsigned long>(context),
                             CTrace::HEXADECIMAL);
    }
    return findObjects(out, chunk, total, chunkSize, context, message, now);
}

int XnObject::findObjects(SimpleStorage<XnObject*>& out, int chunk, int& total, int& chunkSize,
                          void*& context, Str& message, unsigned char now)
{
    CTrace trace("XnObject::findObjects(SimpleStorage<XnObject*>&, int, int&, int&, void*&, "
                 "Str&, unsigned char)",
                 "TCOB");
    XnClient* client = static_cast<XnClient*>(context);
    Str reply;
    int rc = 0;
    if (chunk == 1) {
        Str text;
        rc = buildFindRequest(1, chunkSize, now, text, message);
        if (rc == 0)
            rc = client ? sendCommand(text, reply, message, client) : 1;
        // A first page that fails ends the sequence: nothing could read the rest.
        if (rc != 0) {
            closeSequence(context);
            return rc;
        }
        if (trace.logs(CTrace::LOG_BUFFERS))
            trace.writeBuffer("after sendCommand, out_str=", reply.ptr(), reply.numBytes());
        int number = 0;
        bool ended = false;
        if (announced(reply, number)) {
            total = number;
            if (trace.logs(CTrace::LOG_VARIABLES))
                trace.writeValue("total_objects=", total);
            reply = "";
            message = "";
            rc = client->waitForResponse(reply, message);
            if (trace.logs(CTrace::LOG_BUFFERS))
                trace.writeBuffer("after waitForResponse 1, out_str=", reply.ptr(),
                                  reply.numBytes());
            if (rc != 0 && rc != 1) {
                closeSequence(context);
                return rc;
            }
            ended = rc == 0;
            rc = readFoundObjects(reply, out, message);
        } else {
            rc = readFoundObjects(reply, out, message);
            total = out.getNumElems();
            chunkSize = total;
        }
        if (rc != 0 || ended || total == 0)
            closeSequence(context);
        return rc;
    }

    if (!client) {
        if (trace.logs(CTrace::LOG_COMMENTS))
            trace.writeComment("Programming Error!  Attempting to continue without a context!");
        return XN_NOT_SUPPORTED;
    }
    out.clean(); // the pointers only: the previous page's objects are the caller's
    message = "";
    rc = client->waitForResponse(reply, message);
    if (rc == 0) {
        if (trace.logs(CTrace::LOG_COMMENTS))
            trace.writeComment("End of data reached");
        closeSequence(context);
        return 0;
    }
    if (rc != 1) {
        if (trace.logs(CTrace::LOG_VARIABLES))
            trace.writeValue("Unexpected result from pClient->waitForResponse():", rc);
        closeSequence(context);
        return rc;
    }
    int number = 0;
    if (announced(reply, number)) {
        if (trace.logs(CTrace::LOG_VARIABLES)) {
            trace.writeValue("total_objects=", total);
            trace.writeValue("subtotal=", number);
        }
        total = addHeld(total, number);
        if (trace.logs(CTrace::LOG_VARIABLES))
            trace.writeValue("new total_objects=", total);
        reply = "";
        message = "";
        rc = client->waitForResponse(reply, message);
        if (trace.logs(CTrace::LOG_BUFFERS))
            trace.writeBuffer("after waitForResponse n, out_str=", reply.ptr(), reply.numBytes());
        if (rc != 1) {
            closeSequence(context);
            return rc;
        }
    } else if (trace.logs(CTrace::LOG_BUFFERS)) {
        trace.writeBuffer("after waitForResponse, out_str=", reply.ptr(), reply.numBytes());
    }
    rc = readFoundObjects(reply, out, message);
    if (rc != 0)
        closeSequence(context);
    return rc;
}
