/*
 * Searches for printers according to the server type. One type is queried through the object
 * model, with a filter that matches every printer or only the one named. Another is asked for its
 * queue state over a line-printer connection, and the reply goes to parseQueueState. Both paths
 * fill PrinterRow values and report a SearchFailure: a message id, its inserts and a cause for the
 * caller to show.
 */
#include "PrinterSearch.h"

#include "AttributeString.h"
#include "CTrace.h"
#include "FilterValue.h"
#include "LinePrinterClient.h"
#include "QueueState.h"
#include "ServerAddress.h"
#include "ServerCheck.h"
#include "SimpleStorage.h"
#include "Str.h"
#include "XnPrinter.h"

namespace
{

// After the "=", lists the same six attributes the constants below name, so each attribute
// firstValue reads is one the query asks for.
const char* const REQUESTED =
    "1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.2.0 1.0.10175.1.3.2.2 1.0.10175.1.3.0.1 "
    "1.3.57.0.4.3.3.2.3 1.2.840.113554.1.1.3.51.5 1.0.10175.1.3.2.5";
const char* const NAME = "1.0.10175.1.3.2.0";
const char* const SECOND = "1.0.10175.1.3.2.2";
const char* const THIRD = "1.0.10175.1.3.0.1";
const char* const DEVICE_TYPE = "1.3.57.0.4.3.3.2.3";
const char* const QUEUE = "1.2.840.113554.1.1.3.51.5";
const char* const PRINTER_KIND = "1.0.10175.1.3.2.5";
const char* const HIDDEN_KIND = "1.3.57.0.4.3.6.999.9";

// The filter: every printer, or the one to verify. The name goes bare unless it would end the
// filter early or add comparisons of its own, as the job list writes its names; the filter is
// stored as the attribute's value as it stands, not read back from attribute text, so that
// quoting reaches the server unchanged.
AttributeString filterAttribute(const std::string& printer)
{
    // With no printer the value is "((1.3.57.0.4.3.3.2.119==*))". With a printer Sales that
    // FilterValue::of leaves bare, it is "((1.3.57.0.4.3.3.2.119==*) &&
    // (1.0.10175.1.3.2.0==Sales))".
    Str value("((1.3.57.0.4.3.3.2.119==*");
    if (!printer.empty()) {
        value += ") && (";
        value += NAME;
        value += "==";
        value += FilterValue::of(Str(printer.c_str()));
    }
    value += "))";
    AttributeString filter;
    filter.setName(Str("1.3.57.0.4.3.3.999.5"));
    filter.push(value);
    return filter;
}

// The first value of an attribute; empty when it has none or is missing.
std::string firstValue(const XnObject& object, const char* name, bool* present = nullptr)
{
    AttributeString attribute;
    Str value;
    // Values are numbered from 1, and each call returns zero on success; a failure at any step
    // reads as absent.
    const bool has = object.getAttribute(Str(name), attribute) == 0 &&
                     attribute.getNumValues() > 0 && attribute.getNthValue(1, value) == 0;
    if (present)
        *present = has;
    return has ? std::string(value.ptr()) : std::string();
}

bool searchServer(const PrinterSearchRequest& request, std::vector<PrinterRow>& rows,
                  SearchFailure& failure)
{
    CTrace trace("PrinterSearch", "LUMN");
    std::string why;
    if (request.checkServerFirst && !checkServer(request.host, request.port, why)) {
        failure = {217, {request.host + ":" + request.port}, why};
        return false;
    }
    XnObject::setRemoteHostAddress(Str(request.host.c_str()), Str(request.port.c_str()));
    XnPrinter query;
    query.createAttribute(Str(REQUESTED));
    query.setUniqueAttribute(filterAttribute(request.printer));
    // An empty binding name searches as "*".
    query.setBindingName(Str(request.bindingName.empty() ? "*" : request.bindingName.c_str()));
    SimpleStorage<XnObject*> found;
    Str message;
    // The objects found are owned here: the loop deletes every one, whether or not it becomes a
    // row, and also when the search failed.
    const int rc = query.findObjects(found, message, 0, 0);
    for (int i = 1; i <= found.getNumElems(); ++i) {
        XnObject* printer = nullptr;
        if (found.getNthElem(i, printer) != 0 || !printer)
            continue;
        bool hasQueue = false;
        firstValue(*printer, QUEUE, &hasQueue);
        // Rows are kept only from a successful search. A printer whose kind equals HIDDEN_KIND is
        // left out unless it has a queue attribute.
        if (rc == 0 && !(firstValue(*printer, PRINTER_KIND) == HIDDEN_KIND && !hasQueue)) {
            PrinterRow row{firstValue(*printer, NAME), firstValue(*printer, SECOND),
                           firstValue(*printer, THIRD), firstValue(*printer, DEVICE_TYPE)};
            row.icon = iconOfDeviceType(row.deviceType);
            if (trace.logs(CTrace::LOG_VARIABLES)) {
                trace.writeValue("printer:", row.name.c_str());
                trace.writeValue("icon:", row.icon);
            }
            rows.push_back(row);
        }
        delete printer;
    }
    found.clean();
    // The text of a failed find goes only to the trace; the caller gets message 335 with no
    // inserts.
    if (rc != 0) {
        trace.writeError(message.ptr());
        failure = {335, {}, {}};
        return false;
    }
    return true;
}

bool searchVeskor(const PrinterSearchRequest& request, std::vector<PrinterRow>& rows,
                  SearchFailure& failure)
{
    CTrace trace("PrinterSearch", "LUMN");
    LinePrinterClient client;
    int port = 0;
    // A port that is not a number leaves the client unconnected, which then fails below with
    // message 328.
    if (ServerAddress::portNumber(Str(request.port.c_str()), port))
        client.connect(request.host, port);
    std::string reply;
    const bool connected = client.isConnected();
    const int rc = connected ? client.queueState("", "", reply) : -1;
    // Only a connected client whose reply timed out goes on. Any other failure ends here with 328,
    // and the cause is the time-out text only when the connection itself was not accepted in time.
    if (rc != 0 && !(connected && client.timedOut())) {
        failure = {328,
                   {request.host, request.port},
                   !connected && client.timedOut()
                       ? LinePrinterClient::notAcceptedInTime(request.host, request.port) +
                             ": no queues are listed."
                       : std::string()};
        return false;
    }
    client.disconnect();
    // A listing the time-out cut short shows what came, and says that it is not all.
    parseQueueState(reply, rows);
    // A listing cut short still returns false, but its rows are kept and failure 309 explains why.
    if (rc != 0)
        failure = {309,
                   {"The list of queues from host " + request.host + ", port " + request.port +
                    " did not come " + LinePrinterClient::withinTimeOut() +
                    " (SELECTTIMEOUT); only the printers that came are listed."},
                   {}};
    if (trace.logs(CTrace::LOG_VARIABLES)) {
        for (const PrinterRow& row : rows)
            trace.writeValue("printer:", row.name.c_str());
    }
    return rc == 0;
}

} // namespace

PrinterIcon iconOfDeviceType(const std::string& deviceType)
{
    if (deviceType == "1.3.57.0.4.1.6.529.6")
        return FAX_ICON;
    if (deviceType == "1.3.57.0.4.1.6.529.7")
        return EMAIL_ICON;
    return PRINTER_ICON;
}

const char* deviceOfIcon(int icon)
{
    return icon == FAX_ICON ? "fax" : icon == EMAIL_ICON ? "email" : "printer";
}

bool searchPrinters(const PrinterSearchRequest& request, std::vector<PrinterRow>& rows,
                    SearchFailure& failure)
{
    rows.clear();
    // Server types are compared exactly, letter case included; any other type gives true with no
    // rows.
    if (request.serverType == "Lumaset Manager")
        return searchServer(request, rows, failure);
    if (request.serverType == "Lumaset Web") {
        // A web server lists no printers; it is refused as a submission to it is.
        failure = {329, {"Lumaset Web"}, {}};
        return false;
    }
    if (request.serverType == "Veskor Print Server")
        return searchVeskor(request, rows, failure);
    return true;
}
