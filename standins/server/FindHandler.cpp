#include "FindHandler.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "JobStore.h"
#include "RequestText.h"
#include "ServerObjects.h"
#include "ServerSession.h"
#include "SimFilter.h"
#include "SimIdentifiers.h"
#include "XnObject.h"

using namespace xnsim;

namespace
{

using namespace xnsim::ids;

bool isFind(const Request& request)
{
    AttributeText find;
    return request.code == XnObject::XN_LS && request.attribute(FIND, find) &&
           !find.values.empty() && find.values[0] == TRUE_VALUE;
}

// Objects per page; 0 when the request asks for one reply.
int chunkSize(const Request& request)
{
    const std::string text = request.value('V');
    const std::string key = "CHUNKSIZE=";
    if (text.compare(0, key.size(), key) != 0)
        return 0;
    const int n = std::atoi(text.c_str() + key.size());
    return n > 0 ? n : 0;
}

// One object as a list reply shows it: a name line, then its attribute lines; a job as
// printer, ":" and number, followed by its documents as the job's name, "." and the number.
std::string listed(const ServerObject& object, const std::vector<std::string>& requested)
{
    if (object.cls != JOB)
        return object.name + "\n" + ServerObjects::attributeLines(object, requested);
    return JobStore::listing(object, requested);
}

// The objects of the "zO" lines: each "container:" (all of that container, "*:" all) or a
// name; no "zO" line names every object of the class. Plain names (no "*") are looked up in the
// set's table of names, so a find of many names does not scan the whole set for each.
std::vector<const ServerObject*> named(const ServerObjects& objects, const Request& request,
                                       const std::string& cls)
{
    std::vector<const ServerObject*> found;
    std::unordered_set<const ServerObject*> seen;
    auto take = [&](const ServerObject* o) {
        if (seen.insert(o).second)
            found.push_back(o);
    };
    std::vector<std::string> lines = request.values('O');
    if (lines.empty())
        lines.push_back("*:");
    for (const std::string& line : lines) {
        std::string container, name;
        ServerObjects::splitObjectName(line, container, name);
        if (container == "*")
            container.clear();
        if (name.empty() || name.find('*') != std::string::npos) {
            for (const ServerObject* o : objects.select(cls, container, name))
                take(o);
            continue;
        }
        std::vector<const ServerObject*> same;
        for (const ServerObject* o : objects.withName(name))
            if ((cls.empty() || o->cls == cls) && (container.empty() || o->container == container))
                same.push_back(o);
        std::sort(same.begin(), same.end(),
                  [](const ServerObject* a, const ServerObject* b) { return a->order < b->order; });
        for (const ServerObject* o : same)
            take(o);
    }
    return found;
}

} // namespace

FindHandler::FindHandler(ServerObjects& objects, std::mutex& lock) : objects(objects), lock(lock) {}

bool FindHandler::handle(const SimRequest& simRequest, ServerSession& session)
{
    Request request;
    std::string error;
    if (!parseRequest(simRequest.text, request, error) || !isFind(request))
        return false;

    SimFilter filter;
    if (!filter.parse(request.value('f'), error)) {
        session.sendError("5010-010 The filter cannot be read: " + error + ".\n");
        session.sendEnd();
        return true;
    }
    std::vector<std::string> requested;
    AttributeText requestedAttribute;
    if (request.attribute(REQUESTED, requestedAttribute))
        requested = requestedAttribute.values;

    std::vector<std::string> entries;
    {
        std::lock_guard<std::mutex> hold(lock);
        const std::string cls = ServerObjects::classOid(request.value('c'));
        if (cls.empty()) {
            session.sendError("5010-011 Unknown object class " + request.value('c') + ".\n");
            session.sendEnd();
            return true;
        }
        for (const ServerObject* o : named(objects, request, cls)) {
            auto values = [o](const std::string& name) {
                const AttributeText* a = o->find(name);
                return a ? a->values : std::vector<std::string>();
            };
            if (filter.matches(values))
                entries.push_back(listed(*o, requested));
        }
    }

    session.sendListing(entries, static_cast<std::size_t>(chunkSize(request)),
                        "TOTAL_OBJECTS=" + std::to_string(entries.size()) + "\n");
    return true;
}
