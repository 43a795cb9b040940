#include "ServerObjects.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <unordered_map>

#include "ObjectObserver.h"
#include "SimFilter.h"
#include "SimIdentifiers.h"
#include "XnAuxSheet.h"
#include "XnDocument.h"
#include "XnIVD.h"
#include "XnIVJ.h"
#include "XnMedium.h"
#include "XnPrinter.h"
#include "XnQueue.h"
#include "XnResContext.h"
#include "XnServer.h"
#include "XnTransform.h"

namespace xnsim
{

namespace
{

struct ClassName {
    const char* name;
    const char* oid;
};

const ClassName classNames[] = {
    {"id-oc-job", XnJob::CLASS_OID},
    {"id-oc-printer", XnPrinter::CLASS_OID},
    {"id-oc-queue", XnQueue::CLASS_OID},
    {"id-oc-server", XnServer::CLASS_OID},
    {"id-oc-document", XnDocument::CLASS_OID},
    {"id-oc-auxiliary-sheet", XnAuxSheet::CLASS_OID},
    {"id-oc-resource-context", XnResContext::CLASS_OID},
    {"id-oc-initial-value-job", XnIVJ::CLASS_OID},
    {"id-oc-initial-value-document", XnIVD::CLASS_OID},
    {"id-oc-medium", XnMedium::CLASS_OID},
    {"id-oc-transform", XnTransform::CLASS_OID},
};

using namespace ids;


std::vector<std::string> requestedNames(const Request& request)
{
    AttributeText requested;
    if (request.attribute(REQUESTED, requested))
        return requested.values;
    return {};
}

std::string columns(const ServerObject& object)
{
    std::string out = object.container.empty() ? object.name : object.container + ":" + object.name;
    out += "\n";
    for (const AttributeText& a : object.attributes) {
        out += "  " + a.name + ":";
        for (const std::string& v : a.values)
            out += " " + v;
        out += "\n";
    }
    return out;
}

// ---- the operations ----

void setState(ServerObjects& set, const Request& request, Reply& reply, const char* attribute,
              const char* value)
{
    ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    object->setValue(attribute, value);
}

void create(ServerObjects& set, const Request& request, Reply& reply)
{
    const std::string cls = request.value('c');
    if (ServerObjects::classOid(cls).empty()) {
        reply.error = "5010-004 Unknown object class " + cls + ".\n";
        return;
    }
    ServerObject object;
    object.cls = cls;
    ServerObjects::splitObjectName(request.value('O'), object.container, object.name);
    if (object.name.empty()) {
        reply.error = "5010-005 The request names no object.\n";
        return;
    }
    if (set.target(request)) {
        reply.error = "5010-003 Object " + object.name + " already exists.\n";
        return;
    }
    for (const AttributeText& a : request.attributes()) {
        if (!ServerObjects::isRequestAttribute(a.name))
            object.apply(a);
    }
    set.objects().push_back(object);
}

void modify(ServerObjects& set, const Request& request, Reply& reply)
{
    ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    for (const AttributeText& a : request.attributes()) {
        if (!ServerObjects::isRequestAttribute(a.name))
            object->apply(a);
    }
}

void destroy(ServerObjects& set, const Request& request, Reply& reply)
{
    ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    set.remove(object);
}

void clean(ServerObjects& set, const Request& request, Reply& reply)
{
    ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    const std::string owner = object->name;
    auto& all = set.objects();
    all.erase(
        std::remove_if(all.begin(), all.end(),
                       [&](const ServerObject& o) { return o.cls == JOB && o.container == owner; }),
        all.end());
}

void promote(ServerObjects& set, const Request& request, Reply& reply)
{
    ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    // The job moves in front of every other job.
    auto& all = set.objects();
    auto it = all.begin() + (object - all.data());
    ServerObject moved = *it;
    all.erase(it);
    auto first =
        std::find_if(all.begin(), all.end(), [](const ServerObject& o) { return o.cls == JOB; });
    all.insert(first, moved);
}

void list(ServerObjects& set, const Request& request, Reply& reply)
{
    const std::vector<std::string> requested = requestedNames(request);
    const bool showColumns = request.value('s') == VALUE_COLUMN;
    AttributeText find;
    const bool isFind =
        request.attribute(FIND, find) && !find.values.empty() && find.values[0] == TRUE_VALUE;

    std::vector<ServerObject*> found;
    if (isFind || !request.has('O')) {
        std::string container, name;
        ServerObjects::splitObjectName(request.value('O'), container, name);
        if (container == "*")
            container.clear();
        std::string pattern = request.value('f');
        found = set.select(request.value('c'), container, pattern.empty() ? name : pattern);
        for (ServerObject* o : found)
            reply.out += showColumns ? columns(*o) : ServerObjects::listEntry(*o, requested);
        return;
    }
    ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    reply.out = showColumns ? columns(*object) : ServerObjects::attributeLines(*object, requested);
}

void control(ServerObjects& set, const Request& request, Reply& reply)
{
    ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    if (request.has('o'))
        object->setValue("control-operation", request.value('o'));
    if (request.has('m'))
        object->setValue("control-text", request.value('m'));
}

void distill(ServerObjects& set, const Request& request, Reply& reply)
{
    ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    if (request.value('f').empty()) {
        reply.error = "5010-006 The request names no file to distill.\n";
        return;
    }
    reply.out = "Distilled " + request.value('f') + " on " + object->name + ".\n";
}

void account(ServerObjects& set, const Request& request, Reply& reply)
{
    int jobs = 0;
    for (const ServerObject& o : set.objects())
        jobs += o.cls == JOB;
    reply.out = "user " + request.value('I') + " jobs " + std::to_string(jobs) + "\n";
}

} // namespace

const AttributeText* ServerObject::find(const std::string& attribute) const
{
    for (const AttributeText& a : attributes) {
        if (a.name == attribute)
            return &a;
    }
    return nullptr;
}

namespace
{

// An attribute an object already holds, changed by one of a request's operators other than "==".
void changeValues(AttributeText& held, const AttributeText& change)
{
    if (change.op == "+=") {
        held.values.insert(held.values.end(), change.values.begin(), change.values.end());
    } else if (change.op == "-=") {
        // Each value named goes once, its first occurrence first.
        std::unordered_map<std::string, std::size_t> removals;
        for (const std::string& v : change.values)
            ++removals[v];
        std::size_t kept = 0;
        for (std::string& v : held.values) {
            auto r = removals.find(v);
            if (r != removals.end() && r->second > 0) {
                --r->second;
                continue;
            }
            held.values[kept++] = std::move(v);
        }
        held.values.resize(kept);
    } else {
        held.values = change.values;
    }
}

// Applies a file's attributes to one object as ServerObject::apply would, each in constant time
// however many the object holds: names are found through a table, and a dropped attribute
// leaves a gap that finish() closes, so the order is apply's.
class AttributeLoader
{
public:
    AttributeLoader() = default;
    AttributeLoader(const AttributeLoader&) = delete;
    AttributeLoader& operator=(const AttributeLoader&) = delete;
    ~AttributeLoader() { finish(); }

    void apply(const AttributeText& attribute)
    {
        auto it = where.find(attribute.name);
        if (attribute.op == "==") {
            if (it != where.end()) {
                dropped[it->second] = true;
                ++gaps;
                where.erase(it);
            }
            return;
        }
        if (it == where.end()) {
            if (attribute.op == "-=")
                return;
            where.emplace(attribute.name, object->attributes.size());
            object->attributes.push_back({attribute.name, "=", attribute.values});
            dropped.push_back(false);
            return;
        }
        changeValues(object->attributes[it->second], attribute);
    }

    // The object as apply would have left it; the loader is done with it.
    void finish()
    {
        if (object && gaps > 0) {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < object->attributes.size(); ++i)
                if (!dropped[i])
                    object->attributes[kept++] = std::move(object->attributes[i]);
            object->attributes.resize(kept);
        }
        object = nullptr;
        where.clear();
        dropped.clear();
        gaps = 0;
    }

    // Done with the object before (if any), on to next.
    void reset(ServerObject* next)
    {
        finish();
        object = next;
        for (std::size_t i = 0; i < object->attributes.size(); ++i)
            where.emplace(object->attributes[i].name, i);
        dropped.assign(object->attributes.size(), false);
    }

private:
    ServerObject* object = nullptr;
    std::unordered_map<std::string, std::size_t> where;
    std::vector<bool> dropped;
    std::size_t gaps = 0;
};

} // namespace

void ServerObject::apply(const AttributeText& attribute)
{
    auto it = std::find_if(attributes.begin(), attributes.end(),
                           [&](const AttributeText& a) { return a.name == attribute.name; });
    if (attribute.op == "==") {
        if (it != attributes.end())
            attributes.erase(it);
        return;
    }
    if (it == attributes.end()) {
        if (attribute.op == "-=")
            return;
        attributes.push_back({attribute.name, "=", attribute.values});
        return;
    }
    changeValues(*it, attribute);
}

void ServerObject::setValue(const std::string& attribute, const std::string& value)
{
    apply({attribute, "=", {value}});
}

std::string ServerObject::firstValue(const std::string& attribute) const
{
    const AttributeText* a = find(attribute);
    return a && !a->values.empty() ? a->values[0] : std::string();
}

ServerObjects::ServerObjects()
{
    addOperation(1, clean);
    addOperation(2, create);
    addOperation(3, destroy);
    addOperation(4, [](ServerObjects& s, const Request& r, Reply& out) {
        setState(s, r, out, ENABLED, "false");
    });
    addOperation(5, [](ServerObjects& s, const Request& r, Reply& out) {
        setState(s, r, out, ENABLED, "true");
    });
    addOperation(7, list);
    addOperation(9, [](ServerObjects& s, const Request& r, Reply& out) {
        setState(s, r, out, STATE, "paused");
    });
    addOperation(11, promote);
    addOperation(14, [](ServerObjects& s, const Request& r, Reply& out) {
        setState(s, r, out, STATE, "ready");
    });
    addOperation(16, modify);
    addOperation(23, control);
    addOperation(26, distill);
    addOperation(27, account);
}

void ServerObjects::addOperation(int code, Operation operation)
{
    operations[code] = std::move(operation);
}

std::string ServerObjects::classOid(const std::string& nameOrOid)
{
    for (const ClassName& c : classNames) {
        if (nameOrOid == c.name || nameOrOid == c.oid)
            return c.oid;
    }
    return {};
}

bool ServerObjects::isRequestAttribute(const std::string& name)
{
    static const char* const names[] = {
        IDENTITY_USER,
        IDENTITY_LOCALE,
        IDENTITY_NAMES,
        IDENTITY_CLIENT,
        DCE_IDENTIFIED,
        DCE_IDENTITY,
        OPERATION_MESSAGE,
        FILTER,
        REQUESTED,
        FIND,
        DISPLAY_FORM,
        PAUSE_OPTION,
        PAUSE_OPTION_2,
    };
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

void ServerObjects::splitObjectName(const std::string& text, std::string& container,
                                    std::string& name)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        container.clear();
        name = text;
    } else {
        container = text.substr(0, colon);
        name = text.substr(colon + 1);
    }
}

std::string ServerObjects::notFound(const Request& request)
{
    return "5010-002 Object " + request.value('O') + " not found.\n";
}

ServerObject* ServerObjects::target(const Request& request)
{
    if (!request.has('O'))
        return nullptr;
    std::string container, name;
    splitObjectName(request.value('O'), container, name);
    const std::string cls = request.value('c');
    for (ServerObject& o : all) {
        if (o.name == name && (cls.empty() || o.cls == cls) &&
            (container.empty() || o.container == container))
            return &o;
    }
    return nullptr;
}

std::vector<ServerObject*> ServerObjects::select(const std::string& cls,
                                                 const std::string& container,
                                                 const std::string& pattern)
{
    std::vector<ServerObject*> out;
    for (ServerObject& o : all) {
        if ((cls.empty() || o.cls == cls) && (container.empty() || o.container == container) &&
            (pattern.empty() || SimFilter::glob(o.name, pattern)))
            out.push_back(&o);
    }
    return out;
}

bool ServerObjects::remove(const ServerObject* object)
{
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (&*it == object) {
            // A printer's jobs go with it.
            const bool printer = it->cls == classOid("id-oc-printer");
            const std::string name = it->name;
            all.erase(it);
            if (printer)
                all.erase(std::remove_if(all.begin(), all.end(),
                                         [&](const ServerObject& o) {
                                             return o.cls == JOB && o.container == name;
                                         }),
                          all.end());
            return true;
        }
    }
    return false;
}

std::string ServerObjects::attributeLines(const ServerObject& object,
                                          const std::vector<std::string>& requested)
{
    const bool all = requested.empty() || std::find(requested.begin(), requested.end(),
                                                    ALL_ATTRIBUTES) != requested.end();
    std::string out;
    for (const AttributeText& a : object.attributes) {
        if (!all && std::find(requested.begin(), requested.end(), a.name) == requested.end())
            continue;
        out += a.name + " =";
        for (const std::string& v : a.values)
            out += " " + quoteValue(v);
        out += "\n";
    }
    return out;
}

std::string ServerObjects::listEntry(const ServerObject& object,
                                     const std::vector<std::string>& requested)
{
    // A job is named by its printer, ":" and its number; each of its documents follows as the
    // job's name, "." and the document's number.
    if (object.cls != JOB)
        return object.name + "\n" + attributeLines(object, requested);
    const std::string job = object.container + ":" + object.name;
    std::string out = job + "\n" + attributeLines(object, requested);
    for (const ServerObject& document : object.documents)
        out += job + "." + document.name + "\n" + attributeLines(document, requested);
    return out;
}

Reply ServerObjects::handle(const std::string& bytes)
{
    Request request;
    std::string error;
    if (!parseRequest(bytes, request, error)) {
        Reply reply;
        reply.error = "5010-001 Malformed request: " + error + ".\n";
        return reply;
    }
    return handle(request);
}

Reply ServerObjects::handle(const Request& request)
{
    Reply reply;
    auto it = operations.find(request.code);
    if (it == operations.end()) {
        reply.error = "5010-007 Request " + std::to_string(request.code) + " is not supported.\n";
        return reply;
    }
    ObservedChanges changes(*this, request.code);
    try {
        it->second(*this, request, reply);
    } catch (const std::exception& e) {
        reply.out.clear();
        reply.error = std::string("5010-008 Request failed: ") + e.what() + ".\n";
    }
    return reply;
}

bool ServerObjects::loadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return loadText(text.str(), error);
}

bool ServerObjects::loadText(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    ServerObject* object = nullptr;
    ServerObject* document = nullptr;
    std::size_t documentIndent = 0;
    // Each finished before its vector grows: a push may move the objects it points into.
    AttributeLoader objectAttributes, documentAttributes;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t indent = line.find_first_not_of(" \t");
        if (indent == std::string::npos || line[indent] == '#')
            continue;
        const std::string body = line.substr(indent);
        const std::string where = "line " + std::to_string(number) + ": ";
        std::istringstream words(body);
        std::string keyword;
        words >> keyword;
        if (indent == 0) {
            if (keyword != "object") {
                error = where + "expected an object line";
                return false;
            }
            ServerObject o;
            std::string cls;
            // A name or container that holds blanks stands in double quotes, with a backslash
            // before a double quote or a backslash inside.
            words >> cls >> std::quoted(o.name) >> std::quoted(o.container);
            o.cls = classOid(cls);
            if (o.cls.empty() || o.name.empty()) {
                error = where + "object needs a known class and a name";
                return false;
            }
            documentAttributes.finish();
            objectAttributes.finish();
            all.push_back(std::move(o));
            object = &all.back();
            objectAttributes.reset(object);
            document = nullptr;
            continue;
        }
        if (!object) {
            error = where + "attribute outside an object";
            return false;
        }
        if (keyword == "document" && object->cls == JOB) {
            ServerObject d;
            d.cls = XnDocument::CLASS_OID;
            words >> d.name;
            documentAttributes.finish();
            object->documents.push_back(std::move(d));
            document = &object->documents.back();
            documentAttributes.reset(document);
            documentIndent = indent;
            continue;
        }
        if (document && indent <= documentIndent) {
            documentAttributes.finish();
            document = nullptr;
        }
        std::vector<AttributeText> attributes;
        if (!parseAttributeText(body, attributes, error)) {
            error = where + error;
            return false;
        }
        for (const AttributeText& a : attributes)
            (document ? documentAttributes : objectAttributes).apply(a);
    }
    return true;
}

} // namespace xnsim
