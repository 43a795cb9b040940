#include "ObjectObserver.h"

#include <algorithm>
#include <functional>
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

bool earlier(const ServerObject* a, const ServerObject* b)
{
    return a->order < b->order;
}

// The set before and after one request, seen from its journal: the objects it did not touch
// are the same in both, so only those it touched are looked at.
class Sides
{
public:
    Sides(const ServerObjects& set, const ChangeJournal& journal) : set(set), journal(journal)
    {
        for (const auto& [object, was] : journal.before)
            former.emplace(was.name, &was);
        for (const ServerObject& was : journal.destroyed)
            former.emplace(was.name, &was);
    }

    using Test = std::function<bool(const ServerObject&)>;

    // The first object, in the order of the set after the request, of that name that passes.
    const ServerObject* firstAfter(const std::string& name, const Test& test) const
    {
        const ServerObject* found = nullptr;
        for (const ServerObject* o : set.withName(name))
            if (test(*o) && (!found || earlier(o, found)))
                found = o;
        return found;
    }

    // The same in the set before it: untouched objects as they are, touched ones as they were.
    const ServerObject* firstBefore(const std::string& name, const Test& test) const
    {
        const ServerObject* found = nullptr;
        for (const ServerObject* o : set.withName(name))
            if (!touched(o) && test(*o) && (!found || earlier(o, found)))
                found = o;
        auto [from, to] = former.equal_range(name);
        for (auto it = from; it != to; ++it)
            if (test(*it->second) && (!found || earlier(it->second, found)))
                found = it->second;
        return found;
    }

    bool touched(const ServerObject* o) const
    {
        return journal.before.count(o) != 0 || journal.created.count(o) != 0;
    }

    std::size_t sizeBefore() const
    {
        return set.size() - journal.created.size() + journal.destroyed.size();
    }

    // The topmost name of the object's chain of containers in the set before or after: jobs
    // belong to a printer, which belongs to a server. The chain is followed only as far as the
    // set holds it, one step per object at most; a chain that comes round again is not walked
    // round, its last name is told from its period.
    std::string serverOf(const ServerObject& object, bool before) const
    {
        const std::size_t limit = before ? sizeBefore() : set.size();
        const Test holder = [&](const ServerObject& o) { return o.cls != object.cls; };
        std::string name = object.name;
        std::string container = object.container;
        std::vector<std::string> chain;
        std::unordered_map<std::string, std::size_t> seen;
        for (std::size_t steps = 0; !container.empty() && steps <= limit; ++steps) {
            name = container;
            auto [at, fresh] = seen.emplace(container, steps);
            if (!fresh) {
                const std::size_t period = steps - at->second;
                return chain[at->second + (limit - at->second) % period];
            }
            chain.push_back(container);
            const ServerObject* next =
                before ? firstBefore(container, holder) : firstAfter(container, holder);
            container = next ? next->container : std::string();
        }
        return name;
    }

private:
    const ServerObjects& set;
    const ChangeJournal& journal;
    // The touched objects as they were, by name.
    std::unordered_multimap<std::string, const ServerObject*> former;
};

ObjectChange changeOf(ObjectChange::Kind kind, int code, const ServerObject& object,
                      const std::string& server)
{
    ObjectChange change;
    change.kind = kind;
    change.code = code;
    change.object = object;
    change.server = server;
    return change;
}

} // namespace

ObservedChanges::ObservedChanges(ServerObjects& set, int code) : set(set), code(code)
{
    const ObjectObserver* observer = set.observer();
    watching = observer != nullptr && set.journal() == nullptr && observer->listening();
    if (watching)
        set.setJournal(&journal);
}

ObservedChanges::~ObservedChanges()
{
    if (!watching)
        return;
    set.setJournal(nullptr);
    ObjectObserver* observer = set.observer();
    try {
        for (const ObjectChange& change : changes())
            observer->objectChanged(change);
    } catch (const std::exception&) {
        // An observer that cannot be told loses the event; the request stands.
    }
}

std::vector<ObjectChange> ObservedChanges::changes() const
{
    std::vector<ObjectChange> out;
    const Sides sides(set, journal);
    const auto sameKey = [](const ServerObject& a) {
        return [&a](const ServerObject& o) { return o.cls == a.cls && o.container == a.container; };
    };

    std::vector<const ServerObject*> now(journal.created.begin(), journal.created.end());
    for (const auto& [object, was] : journal.before)
        now.push_back(object);
    std::sort(now.begin(), now.end(), earlier);
    for (const ServerObject* object : now) {
        const ServerObject* was = sides.firstBefore(object->name, sameKey(*object));
        if (!was) {
            ObjectChange change =
                changeOf(ObjectChange::Created, code, *object, sides.serverOf(*object, false));
            for (const AttributeText& a : object->attributes)
                change.changed.push_back(a.name);
            out.push_back(change);
            continue;
        }
        if (sameAttributes(was->attributes, object->attributes) && sameDocuments(*was, *object))
            continue;
        ObjectChange change =
            changeOf(ObjectChange::Changed, code, *object, sides.serverOf(*object, false));
        change.before = *was;
        for (const AttributeText& a : object->attributes) {
            const AttributeText* old = was->find(a.name);
            if (!old || old->values != a.values)
                change.changed.push_back(a.name);
        }
        for (const AttributeText& a : was->attributes) {
            if (!object->find(a.name))
                change.removed.push_back(a.name);
        }
        out.push_back(change);
    }

    std::vector<const ServerObject*> then;
    for (const auto& [object, was] : journal.before)
        then.push_back(&was);
    for (const ServerObject& was : journal.destroyed)
        then.push_back(&was);
    std::sort(then.begin(), then.end(), earlier);
    for (const ServerObject* was : then) {
        if (!sides.firstAfter(was->name, sameKey(*was)))
            out.push_back(
                changeOf(ObjectChange::Destroyed, code, *was, sides.serverOf(*was, true)));
    }
    return out;
}

} // namespace xnsim
