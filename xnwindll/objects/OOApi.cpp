/*
 * Implements OOApi on four proxies that the constructor binds to one host and port: the server,
 * the queue, and the logical and physical printer proxies. Searches and attribute reads work on
 * copies of a proxy, so its set-up survives every call. deleteObject borrows the shared proxy and
 * resets its name afterwards. createObject and printJob build fresh objects instead. Results come
 * back as plain texts or 1/0 codes, with the server's messages passed through.
 */
#include "OOApi.h"

#include <cstdio>

#include "AttributeString.h"
#include "CTrace.h"
#include "MessageText.h"
#include "RequestAttributes.h"
#include "SimpleListIterator.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnResult.h"

namespace
{

// This is the name attribute read from each found queue; the constructor also requests it on the
// queue proxy.
const char* const QUEUE_NAME = "1.2.840.113554.1.1.3.51.0";

// Builds one named attribute with one value, the form every set-up call here hands to
// setUniqueAttribute.
AttributeString attribute(const char* name, const Str& value)
{
    AttributeString a;
    a.setName(Str(name));
    a.push(value);
    return a;
}

// The proxy talks to this host and port, whatever another object sets for the whole process.
void bindTo(XnObject& proxy, const Str& host, const Str& port)
{
    // The assignment replaces the proxy's XnObject state with that of an object built from the
    // proxy's class on host and port, so it must run before the proxy's attributes are set.
    const Str cls = proxy.getObjectClasss();
    XnObject bound(cls.ptr(), host, port);
    proxy = bound;
}

Str withPosition(const char* text, int position)
{
    // 16 bytes hold any int in decimal with its sign and terminator; for example, 3 gives "Unable
    // to create attribute 3".
    char number[16];
    std::snprintf(number, sizeof number, "%d", position);
    Str out(text);
    out += number;
    return out;
}

// Creates every attribute text of a list on an object; 0, else the failing text's position.
int createAll(XnObject& object, const SimpleList<Str>& texts)
{
    // Positions count from 1, and the loop stops at the first failure, so the attributes before it
    // stay created on the object; an empty list gives 0.
    SimpleListIterator it(texts);
    int position = 0;
    while (const Str* text = static_cast<const Str*>(it.next())) {
        ++position;
        if (object.createAttribute(*text) != 0)
            return position;
    }
    return 0;
}

// The display text of a set-up proxy; empty for none (a class the interface does not serve).
Str displayed(XnObject* object, Str& message)
{
    // With a null object, the result stays empty and message keeps what requestedProxy left, which
    // is an empty text.
    Str result;
    if (object)
        object->listAttributesForDisplay(result, message);
    return result;
}

} // namespace

OOApi::OOApi(const Str& host, const Str& port) : host(host), port(port)
{
    CTrace trace("OOApi::OOApi()", "TCNT");
    trace.entry();
    // The address is set process-wide first, and then each proxy is bound to host and port on its
    // own, so every proxy keeps this server.
    XnObject::setRemoteHostAddress(host, port);
    bindTo(server, host, port);
    bindTo(queue, host, port);
    bindTo(logicalPrinters, host, port);
    bindTo(physicalPrinters, host, port);

    // Each proxy gets the host as its binding name and one requested attribute for find replies;
    // the printers also get the kind filter, 0 for logical and 1 for physical.
    server.setBindingName(host);
    server.setUniqueAttribute(attribute(REQUESTED, Str("1.0.10175.1.3.3.0")));
    queue.setBindingName(host);
    queue.setUniqueAttribute(attribute(REQUESTED, Str(QUEUE_NAME)));
    logicalPrinters.setBindingName(host);
    setPrinterKind(logicalPrinters, 0);
    logicalPrinters.setUniqueAttribute(attribute(REQUESTED, Str(PRINTER_NAME)));
    physicalPrinters.setBindingName(host);
    setPrinterKind(physicalPrinters, 1);
    physicalPrinters.setUniqueAttribute(attribute(REQUESTED, Str(PRINTER_NAME)));
}

// Instances come from XnObject's allocator and go back to it through the matching delete; because
// it is declared noexcept, a null result makes the new-expression give null instead of throwing.
void* OOApi::operator new(std::size_t size) noexcept
{
    return XnObject::operator new(size);
}

void OOApi::operator delete(void* p) noexcept
{
    XnObject::operator delete(p);
}

void OOApi::setPrinterKind(XnPrinter& printer, int physical)
{
    // The filter compares one attribute with one of two values: a nonzero physical picks the first
    // value and 0 the second, and the text is stored under FILTER.
    Str filter("1.0.10175.1.3.2.5 == ");
    filter += physical ? "1.3.57.0.4.3.6.999.9" : "1.3.57.0.4.3.6.999.8";
    printer.setUniqueAttribute(attribute(FILTER, filter));
}

int OOApi::getObjectNames(const Str& classOid, int printerKind, Str* names, int& count)
{
    CTrace trace("OOApi::getObjectNames()", "TCNT");
    trace.entry();
    const int capacity = count;
    // count is -1 from here on, so every failing exit, including an unknown class, leaves -1; only
    // success writes the number found.
    count = -1;
    // The search runs on a copy: the reply reader takes the query's options off the object it
    // reads for, and the proxies keep theirs for every later search.
    XnQueue queueQuery;
    XnPrinter printerQuery;
    XnObject* query = nullptr;
    const char* nameAttribute = nullptr;
    if (classOid == Str(XnQueue::CLASS_OID)) {
        queueQuery = queue;
        query = &queueQuery;
        nameAttribute = QUEUE_NAME;
    } else if (classOid == Str(XnPrinter::CLASS_OID)) {
        XnPrinter& chosen = printerKind ? physicalPrinters : logicalPrinters;
        // The chosen proxy's filter is reset to the kind before copying, so the copy searches
        // logical printers for kind 0 and physical ones for any other value.
        setPrinterKind(chosen, printerKind);
        printerQuery = chosen;
        query = &printerQuery;
        nameAttribute = PRINTER_NAME;
    } else {
        return 0;
    }

    SimpleStorage<XnObject*> found(10, 10);
    Str message;
    query->findObjects(found, message, 0, 0);
    const int number = found.getNumElems();
    // More objects than capacity fail the whole call without writing names; for example, with
    // capacity 5, finding 7 gives 0 and count -1, while finding 3 fills names[0..2] and sets count
    // to 3.
    int result = number <= capacity ? 1 : 0;
    for (int i = 1; result && i <= number; ++i) {
        XnObject* object = nullptr;
        AttributeString name;
        Str value;
        // Elements are numbered from 1, so the nth name lands in names[n-1]; a missing object,
        // name attribute or first value fails the call, but names already written stay.
        if (found.getNthElem(i, object) != 0 || !object ||
            object->getAttribute(Str(nameAttribute), name) != 0 || name.getNthValue(1, value) != 0)
            result = 0;
        else
            names[i - 1] = value;
    }
    // Each found object is deleted here, whether or not its name was taken.
    for (int i = 1; i <= number; ++i) {
        XnObject* object = nullptr;
        if (found.getNthElem(i, object) == 0)
            delete object;
    }
    if (result)
        count = number;
    return result;
}

Str OOApi::createObject(const Str& classOid, const Str& name, const SimpleStorage<Str>& attributes,
                        int enable)
{
    CTrace trace("OOApi::createObject(", "TCNT");
    trace.entry();
    XnQueue newQueue;
    XnPrinter newPrinter;
    XnObject* object = nullptr;
    if (classOid == Str(XnQueue::CLASS_OID))
        object = &newQueue;
    else if (classOid == Str(XnPrinter::CLASS_OID))
        object = &newPrinter;
    else
        return Str("Unrecognized object class: ") + classOid;

    // The new object is bound as the proxies were: the process-wide address first, then its own
    // host and port, then the binding name.
    XnObject::setRemoteHostAddress(host, port);
    bindTo(*object, host, port);
    object->setBindingName(host);
    object->setObjectName(name);
    const int count = attributes.getNumElems();
    // Attribute texts are numbered from 1 in the messages; for example, a failure on the second
    // text gives "Unable to create attribute 2", and the object is then never created.
    for (int i = 1; i <= count; ++i) {
        Str text;
        if (attributes.getNthElem(i, text) != 0)
            return withPosition("Unable to get attribute ", i);
        if (object->createAttribute(text) != 0)
            return withPosition("Unable to create attribute ", i);
    }
    Str message;
    // enable runs only after a create that returned 0, and only when enable is nonzero; its text
    // goes into the same message.
    if (object->create(message) == 0 && enable != 0)
        object->enable(message);
    return message;
}

Str OOApi::deleteObject(const Str& classOid, const Str& name)
{
    CTrace trace("OOApi::deleteObject()", "TCNT");
    trace.entry();
    XnObject* proxy = nullptr;
    if (classOid == Str(XnQueue::CLASS_OID))
        proxy = &queue;
    else if (classOid == Str(XnPrinter::CLASS_OID))
        proxy = &physicalPrinters;
    else
        return Str("Unrecognized object class: ") + classOid;
    Str message;
    // The shared proxy carries the name only for the destroy and gets an empty name afterwards, so
    // later calls on it see no name; printers are destroyed through the physical printer proxy.
    proxy->setObjectName(name);
    proxy->destroy(message);
    proxy->setObjectName(Str());
    return message;
}

// A copy of the proxy of the class, emptied and set up to ask for the requested attributes;
// null for another class.
XnObject* OOApi::requestedProxy(const Str& classOid, const Str& name, const Str* requested,
                                int count, Copies& copies, Str& message)
{
    message = "";
    XnServer& serverCopy = copies.server;
    XnQueue& queueCopy = copies.queue;
    XnPrinter& printerCopy = copies.printer;
    XnObject* object = nullptr;
    if (classOid == Str(XnQueue::CLASS_OID)) {
        // The copies live in the caller's Copies, so the returned pointer stays usable while the
        // caller keeps them, and the proxies themselves stay untouched.
        queueCopy = queue;
        object = &queueCopy;
    } else if (classOid == Str(XnPrinter::CLASS_OID)) {
        printerCopy = logicalPrinters;
        object = &printerCopy;
    } else if (classOid == Str(XnServer::CLASS_OID)) {
        serverCopy = server;
        object = &serverCopy;
    } else {
        return nullptr;
    }
    // Clearing drops what the copy took from its proxy, such as the name request and the printer
    // filter, so only the attributes set below go to the server.
    object->clearAttributes();
    object->setObjectName(name);
    AttributeString wanted;
    wanted.setName(Str(REQUESTED));
    // A count of 0 gives a REQUESTED attribute with no value.
    for (int i = 0; i < count; ++i)
        wanted.push(requested[i]);
    object->setUniqueAttribute(wanted);
    object->setUniqueAttribute(attribute(DISPLAY_FORM, Str("1.3.57.0.4.3.6.999.4")));
    object->setUniqueAttribute(attribute(FIND, Str("0")));
    return object;
}

Str OOApi::getAttributes(const Str& classOid, const Str& name, Str& message)
{
    CTrace trace("OOApi::getAttributes(all)", "TCNT");
    trace.entry();
    // All attributes are asked for as a one-element request list.
    const Str all(ALL_ATTRIBUTES);
    Copies copies;
    return displayed(requestedProxy(classOid, name, &all, 1, copies, message), message);
}

Str OOApi::getAttributes(const Str& classOid, const Str& name, const Str* requested, int count,
                         Str& message)
{
    CTrace trace("OOApi::getAttributes(req_attrs)", "TCNT");
    trace.entry();
    Copies copies;
    return displayed(requestedProxy(classOid, name, requested, count, copies, message), message);
}

Str OOApi::getDecimalOIDAttributes(const Str& classOid, const Str& name, const Str* requested,
                                   int count, Str& message)
{
    CTrace trace("OOApi::getDecimalOIDAttributes(req_attrs)", "TCNT");
    trace.entry();
    Copies copies;
    XnObject* object = requestedProxy(classOid, name, requested, count, copies, message);
    Str result;
    if (!object)
        return result;
    char** names = nullptr;
    int listed = 0;
    char* out = nullptr;
    // listAttributes fills the copy with the reply's attributes; names and out are not read here,
    // and any failure returns an empty text.
    if (object->listAttributes(names, 0, 0, listed, out, message) != 0)
        return result;
    // Requested attributes the reply lacks are held as empty placeholders: they are skipped.
    bool first = true;
    // The texts are joined with newlines in request order, with none at the end; for example, with
    // A, B and C requested and B absent, the result is A's text, a newline, then C's text.
    for (int i = 0; i < count; ++i) {
        AttributeString held;
        Str text;
        if (object->getAttribute(requested[i], held) != 0 || held.getNumValues() == 0 ||
            held.toString(text) != 0)
            continue;
        if (!first)
            result += "\n";
        result += text;
        first = false;
    }
    return result;
}

int OOApi::printJob(const Str& printer, const Str& file, Str& jobId, Str& message)
{
    CTrace trace("OOApi::printJob()", "TCNT");
    trace.entry();
    // Null lists mean that the job carries only its printer and requested lines, and the document
    // carries only its name.
    return printJob(printer, file, jobId, message, nullptr, nullptr);
}

int OOApi::printJob(const Str& printer, const Str& file, Str& jobId, Str& message,
                    const SimpleList<Str>& jobAttributes, const SimpleList<Str>& documentAttributes)
{
    CTrace trace("OOApi::printJob(attrs)", "TCNT");
    trace.entry();
    // Passing the lists' addresses lets one body serve both overloads; here they are never null.
    return printJob(printer, file, jobId, message, &jobAttributes, &documentAttributes);
}

int OOApi::printJob(const Str& printer, const Str& file, Str& jobId, Str& message,
                    const SimpleList<Str>* jobAttributes, const SimpleList<Str>* documentAttributes)
{
    // The int argument selects the XnJob constructor that binds the job to host and port.
    XnJob job(host, port, 0);
    Str destination(JOB_PRINTER);
    destination += " = '";
    destination += printer;
    destination += "'";
    // failed numbers the failing job text: 1 for the printer line, 2 for the requested line and
    // n+2 for the nth caller text, so a failure on the first caller text reports "Unable to create
    // attribute 3".
    int failed = job.createAttribute(destination) != 0 ? 1 : 0;
    if (!failed && job.createAttribute(Str(REQUESTED) + Str(" = 1.3.57.0.4.3.3.999.16")) != 0)
        failed = 2;
    if (!failed && jobAttributes && (failed = createAll(job, *jobAttributes)) != 0)
        failed += 2;
    XnDocument document;
    document.setObjectName(file);
    int documentFailed = 0;
    // Document attributes are tried only after every job attribute has been created; a document
    // failure takes the message and numbers only the document texts.
    if (!failed && documentAttributes)
        documentFailed = createAll(document, *documentAttributes);
    if (failed || documentFailed) {
        message = documentFailed
                      ? withPosition("Unable to create document attribute ", documentFailed)
                      : withPosition("Unable to create attribute ", failed);
        jobId = "";
        return 0;
    }
    job.appendDocument(document);
    // An async argument of 0 makes print run on this thread and return the server's result.
    const int rc = job.print(message, 0);
    AttributeString id;
    // The identifier is read even after a failed print, because the job keeps whatever the reply
    // held, so jobId may be set on a 0 return.
    jobId = "";
    if (job.getAttribute(Str(JOB_ID), id) == 0)
        id.getNthValue(1, jobId);
    if (rc != 0)
        return 0;
    // A job the caller cannot name is no job printed.
    if (jobId.isEmpty()) {
        // Print returned 0 but no identifier came back, so the message is replaced with the client
        // text for XN_NO_JOB_NAMED, naming the printer.
        getClientMessageText(XN_NO_JOB_NAMED, printer, message);
        return 0;
    }
    return 1;
}
