// EnumPrinters and DummyFunction: the printers of one server into the host's records, and the
// warning that the notification port is taken.
#include "PluginEntry.h"

#include <cstdio>

#include "AttributeString.h"
#include "LastError.h"
#include "PluginDesktop.h"
#include "PluginShared.h"
#include "RequestAttributes.h"
#include "SimpleStorage.h"
#include "Socket.h"
#include "WinSock.h"
#include "XnPrinter.h"

namespace
{

// Attribute identifiers requested besides the printer name, and read back by fillText and
// printerState.
const char* const LocationOid = "1.0.10175.1.3.2.2";
const char* const DescriptionOid = "1.0.10175.1.3.0.1";
const char* const StateOid = "1.3.57.0.4.3.3.2.3";

// Writes the first value of attribute name into field (size characters with the terminating
// zero), converted to wide text; a missing attribute leaves the field as it was.
void fillText(const XnObject& printer, const char* name, WCHAR* field, std::size_t size)
{
    AttributeString attribute;
    if (printer.getAttribute(Str(name), attribute) != 0)
        return;
    Str value;
    if (attribute.getNumValues() > 0)
        attribute.getNthValue(1, value);
    // Conversion keeps at most size - 1 characters, so the terminating zero at text.size() stays
    // inside the field; for name (32) at most 31 are written.
    const std::u16string text = wideText(value.ptr(), size - 1);
    text.copy(field, text.size());
    field[text.size()] = 0;
}

// 2 or 1 when the state attribute's first value matches the first or second string compared below;
// 0 when it is missing, unreadable or anything else.
std::int32_t printerState(const XnObject& printer)
{
    AttributeString attribute;
    Str value;
    if (printer.getAttribute(Str(StateOid), attribute) != 0 || attribute.getNumValues() < 1 ||
        attribute.getNthValue(1, value) != 0)
        return 0;
    if (value == "1.3.57.0.4.1.6.529.7")
        return 2;
    if (value == "1.3.57.0.4.1.6.529.6")
        return 1;
    return 0;
}

// The server's message, at most 255 characters of it, or the find's result number.
void showFindFailure(const Str& message, int rc)
{
    // The message wins over the number; with neither, a find that ended with 0, nothing is shown.
    if (!message.isEmpty()) {
        pluginMessageBox(0, wideText(message.ptr(), 255));
    } else if (rc != 0) {
        char text[32];
        std::snprintf(text, sizeof text, "rc = %d", rc);
        pluginMessageBox(0, wideText(text, 255));
    }
}

void release(SimpleStorage<XnObject*>& found)
{
    // Positions are 1-based; each element read is deleted here, then the list is emptied.
    for (int i = 1; i <= found.getNumElems(); ++i) {
        XnObject* o = nullptr;
        if (found.getNthElem(i, o) == 0)
            delete o;
    }
    found.clean();
}

} // namespace

extern "C" int EnumPrinters(const WCHAR* const* host, const WCHAR* const* port,
                            PrinterRecord* const* records, int* count, int* needed)
{
    if (!records || !count || !needed)
        return ERROR_INVALID_PARAMETER;
    // A null record array or a count of zero or less leaves no room. Example: *count 5 with 7
    // found gives *needed 7, *count 0, -1.
    const int capacity = *count > 0 && *records ? *count : 0;

    WSADATA data{};
    WSAStartup(MAKEWORD(1, 1), &data);
    const Str hostText = narrowedHostText(host);
    const Str portText = narrowedHostText(port);
    XnObject::setRemoteHostAddress(hostText, portText);
    Str localHost;
    Socket::getHostName(localHost);
    XnObject::setLocalHostName(localHost);

    XnPrinter printer;
    // The requested line lists the printer name and the three identifiers, separated by spaces,
    // and is set on the template printer together with the binding name "*".
    Str requested(REQUESTED);
    requested += " = ";
    requested += PRINTER_NAME;
    for (const char* oid : {LocationOid, DescriptionOid, StateOid}) {
        requested += " ";
        requested += oid;
    }
    printer.createAttribute(requested);
    printer.setBindingName(Str("*"));

    SimpleStorage<XnObject*> found(10, 10);
    Str message;
    const int rc = printer.findObjects(found, message, 0, 0);
    showFindFailure(message, rc);

    const int n = found.getNumElems();
    int result = 0;
    if (n < 1) {
        *count = 0;
        *needed = 0;
        // No printers: the find's result is returned as it is, 0 included.
        result = rc;
    } else if (n > capacity) {
        *needed = n;
        *count = 0;
        result = -1;
    } else {
        *needed = 0;
        *count = n;
        for (int i = 1; i <= n; ++i) {
            XnObject* object = nullptr;
            if (found.getNthElem(i, object) != 0 || !object)
                continue;
            // Record i - 1 takes the i-th found printer, since the list counts from 1 and the
            // host's array from 0.
            PrinterRecord& record = (*records)[i - 1];
            fillText(*object, PRINTER_NAME, record.name, std::size(record.name));
            fillText(*object, LocationOid, record.location, std::size(record.location));
            fillText(*object, DescriptionOid, record.description, std::size(record.description));
            record.state = printerState(*object);
        }
    }
    release(found);
    WSACleanup();
    return result;
}

extern "C" int DummyFunction(int, int, int)
{
    if (IsPort25InUse() != 1)
        return 0;
    ShowResourceMessage(342, nullptr, nullptr);
    return 1;
}
