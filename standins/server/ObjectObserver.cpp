#include "ObjectObserver.h"

#include <algorithm>
#include <unordered_map>

namespace xnsim
{

namespace
{

bool sameAttributes(const std::vector<AttributeText>& a, const std::vector<AttributeText>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const AttributeText& x, const AttributeText& y) {
                          return x.name == y.name && x.values == y.values;
                      });
}

bool sameDocuments(const ServerObject& a, const ServerObject& b)
{
    return std::equal(a.documents.begin(), a.documents.end(), b.documents.begin(),
                      b.documents.end(), [](const ServerObject& x, const ServerObject& y) {
                          return x.name == y.name && sameAttributes(x.attributes, y.attributes);
                      });
}

// The topmost name of the object's chain of containers: jobs belong to a printer, which
// belongs to a server. The chain is followed only as far as the set holds it.
std::string serverOf(const ServerObject& object, const std::vector<ServerObject>& set)
{
    std::string name = object.name;
    std::string container = object.container;
    for (std::size_t steps = 0; !container.empty() && steps <= set.size(); ++steps) {
        name = container;
        auto it = std::find_if(set.begin(), set.end(), [&](const ServerObject& o) {
            return o.name == container && o.cls != object.cls;
        });
        container = it == set.end() ? std::string() : it->container;
    }
    return name;
}

ObjectChange changeOf(ObjectChange::Kind kind, int code, const ServerObject& object,
                      const std::vector<ServerObject>& set)
{
    ObjectChange change;
    change.kind = kind;
    change.code = code;
    change.object = object;
    change.server = serverOf(object, set);
    return change;
}

} // namespace

ObservedChanges::ObservedChanges(ServerObjects& set, int code)
    : set(set), code(code), watching(set.observer() != nullptr && !readOnly(code))
{
    if (watching)
        before = set.objects();
}

bool ObservedChanges::readOnly(int code)
{
    // Listings (xnls, the job and object queries) change nothing: no copy, no comparison.
    return code == 7 || code == 12;
}

ObservedChanges::~ObservedChanges()
{
    ObjectObserver* observer = set.observer();
    if (!observer || !watching)
        return;
    try {
        for (const ObjectChange& change : changesBetween(before, set.objects(), code))
            observer->objectChanged(change);
    } catch (const std::exception&) {
        // An observer that cannot be told loses the event; the request stands.
    }
}

std::vector<ObjectChange> changesBetween(const std::vector<ServerObject>& before,
                                         const std::vector<ServerObject>& after, int code)
{
    std::vector<ObjectChange> out;
    // Objects found by class, container and name through an index, so that a set of many jobs
    // costs one pass rather than one search per object.
    auto key = [](const ServerObject& o) { return o.cls + '\n' + o.container + '\n' + o.name; };
    std::unordered_map<std::string, const ServerObject*> earlier, later;
    earlier.reserve(before.size());
    later.reserve(after.size());
    for (const ServerObject& o : before)
        earlier.emplace(key(o), &o);
    for (const ServerObject& o : after)
        later.emplace(key(o), &o);
    for (const ServerObject& now : after) {
        auto found = earlier.find(key(now));
        const ServerObject* was = found == earlier.end() ? nullptr : found->second;
        if (!was) {
            ObjectChange change = changeOf(ObjectChange::Created, code, now, after);
            for (const AttributeText& a : now.attributes)
                change.changed.push_back(a.name);
            out.push_back(change);
            continue;
        }
        if (sameAttributes(was->attributes, now.attributes) && sameDocuments(*was, now))
            continue;
        ObjectChange change = changeOf(ObjectChange::Changed, code, now, after);
        change.before = *was;
        for (const AttributeText& a : now.attributes) {
            const AttributeText* old = was->find(a.name);
            if (!old || old->values != a.values)
                change.changed.push_back(a.name);
        }
        for (const AttributeText& a : was->attributes) {
            if (!now.find(a.name))
                change.removed.push_back(a.name);
        }
        out.push_back(change);
    }
    for (const ServerObject& old : before) {
        if (later.find(key(old)) == later.end())
            out.push_back(changeOf(ObjectChange::Destroyed, code, old, before));
    }
    return out;
}

} // namespace xnsim
