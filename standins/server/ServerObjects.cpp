/*
 * Keeps the simulator's set of server objects and answers parsed requests against it. handle looks
 * up the request code in a table of operations that the constructor fills. Each operation finds
 * its target through indexes by name, container and class. Operations change objects through add,
 * edit, remove and the move methods. These record earlier states in a request's journal, and the
 * adds, removes and moves also keep the indexes in step. Objects are ordered by 64-bit order
 * numbers handed out ORDER_GAP apart. A move takes the midpoint of a gap, and when no gap is left
 * it first spreads a block of neighbours apart. loadText fills the set from a text file.
 */
#include "ServerObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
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

// Pairs a class's name with its OID. classOid accepts either form and returns the OID.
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


// Returns the values of the first REQUESTED attribute in the "zx" lines, or an empty list.
// attributeLines reads an empty list as every attribute.
std::vector<std::string> requestedNames(const Request& request)
{
    AttributeText requested;
    if (request.attribute(REQUESTED, requested))
        return requested.values;
    return {};
}

// This is the form used when the 's' line asks for columns. It writes a "container:name" line
// (just the name when there is no container), then one indented "name: v1 v2" line per attribute,
// with the values unquoted.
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
    // The attribute is set to a single value through edit, so the journal records the object
    // before the change. A request without an 'O' line, or whose 'O' line matches nothing, gets
    // the not-found error.
    const ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    set.edit(*object).setValue(attribute, value);
}

void create(ServerObjects& set, const Request& request, Reply& reply)
{
    // The class may be given by name or by OID. The object stores the text exactly as the request
    // gives it.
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
    // An existing object with the same name is reported as a duplicate when its class and
    // container also match. An empty class or container in the request matches any.
    if (set.target(request)) {
        reply.error = "5010-003 Object " + object.name + " already exists.\n";
        return;
    }
    // Attributes that belong only to requests are skipped. The rest apply in order, so "x = 1 x +=
    // 2" leaves x holding 1 and 2.
    for (const AttributeText& a : request.attributes()) {
        if (!ServerObjects::isRequestAttribute(a.name))
            object.apply(a);
    }
    set.add(std::move(object));
}

void modify(ServerObjects& set, const Request& request, Reply& reply)
{
    const ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    ServerObject& changed = set.edit(*object);
    // Attributes apply in the request's order: "==" removes an attribute, and "-=" on an absent
    // attribute does nothing.
    for (const AttributeText& a : request.attributes()) {
        if (!ServerObjects::isRequestAttribute(a.name))
            changed.apply(a);
    }
}

void destroy(ServerObjects& set, const Request& request, Reply& reply)
{
    const ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    // Because this goes through remove, destroying a printer also destroys the jobs whose
    // container is its name.
    set.remove(object);
}

void clean(ServerObjects& set, const Request& request, Reply& reply)
{
    const ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    // select returns its own list, so removing jobs while walking that list does not disturb the
    // walk. The jobs taken are those whose container is the object's name.
    for (const ServerObject* job : set.select(JOB, object->name, ""))
        set.remove(job);
}

void promote(ServerObjects& set, const Request& request, Reply& reply)
{
    const ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    // The job moves in front of every other job (after all objects when there is none).
    if (const ServerObject* first = set.first(JOB, object))
        set.moveBefore(*object, *first);
    else
        set.moveToEnd(*object);
}

void list(ServerObjects& set, const Request& request, Reply& reply)
{
    const std::vector<std::string> requested = requestedNames(request);
    const bool showColumns = request.value('s') == VALUE_COLUMN;
    AttributeText find;
    const bool isFind =
        request.attribute(FIND, find) && !find.values.empty() && find.values[0] == TRUE_VALUE;

    // This request has two forms. With a true FIND attribute, or without an 'O' line, it lists
    // every object that matches the class, container and pattern. Otherwise it shows the
    // attributes of one object.
    if (isFind || !request.has('O')) {
        std::string container, name;
        ServerObjects::splitObjectName(request.value('O'), container, name);
        // A "*" container, as in "*:12", matches objects in any container.
        if (container == "*")
            container.clear();
        // A non-empty 'f' line replaces the name from 'O' as the pattern. With neither, every
        // object of the class in the container is listed.
        std::string pattern = request.value('f');
        for (const ServerObject* o :
             set.select(request.value('c'), container, pattern.empty() ? name : pattern))
            reply.out += showColumns ? columns(*o) : ServerObjects::listEntry(*o, requested);
        return;
    }
    const ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    // In the attribute form, the single object's lines carry no name line, unlike each entry of
    // the listing above.
    reply.out = showColumns ? columns(*object) : ServerObjects::attributeLines(*object, requested);
}

void control(ServerObjects& set, const Request& request, Reply& reply)
{
    const ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    // The 'o' and 'm' lines are stored only when present. A request carrying just one of them
    // leaves the other attribute's earlier value in place.
    if (request.has('o'))
        set.edit(*object).setValue("control-operation", request.value('o'));
    if (request.has('m'))
        set.edit(*object).setValue("control-text", request.value('m'));
}

void distill(ServerObjects& set, const Request& request, Reply& reply)
{
    const ServerObject* object = set.target(request);
    if (!object) {
        reply.error = ServerObjects::notFound(request);
        return;
    }
    // Nothing in the set changes here. The operation only checks the object and the 'f' line, then
    // reports.
    if (request.value('f').empty()) {
        reply.error = "5010-006 The request names no file to distill.\n";
        return;
    }
    reply.out = "Distilled " + request.value('f') + " on " + object->name + ".\n";
}

void account(ServerObjects& set, const Request& request, Reply& reply)
{
    // The count covers every job in the set. The 'I' value is echoed exactly as given.
    reply.out = "user " + request.value('I') + " jobs " + std::to_string(set.count(JOB)) + "\n";
}

} // namespace

// Returns the first attribute of that name. The pointer stays good only until the attributes
// change.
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
    // "+=" appends the values, duplicates included. "-=" takes out one occurrence per value named,
    // earliest first: [a, b, a, c] minus [a, a, x] leaves [b, c], and [a, b, a] minus [a] leaves
    // [b, a]. Any other operator replaces all the values.
    if (change.op == "+=") {
        held.values.insert(held.values.end(), change.values.begin(), change.values.end());
    } else if (change.op == "-=") {
        // Each value named goes once, its first occurrence first.
        std::unordered_map<std::string, std::size_t> removals;
        for (const std::string& v : change.values)
            ++removals[v];
        // The kept values are moved down in place, so the survivors keep their order.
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
    // Copying is deleted because a copy would hold the same object pointer and would finish that
    // object a second time.
    AttributeLoader(const AttributeLoader&) = delete;
    AttributeLoader& operator=(const AttributeLoader&) = delete;
    // Finishing here closes the gaps of the last object even when loadText returns early.
    ~AttributeLoader() { finish(); }

    void apply(const AttributeText& attribute)
    {
        // where holds one index per live name. So "==" only marks its slot as dropped, which
        // leaves every other index valid. A later "=" for that name appends a fresh attribute at
        // the end, exactly where apply's erase and push_back would put it.
        auto it = where.find(attribute.name);
        if (attribute.op == "==") {
            if (it != where.end()) {
                dropped[it->second] = true;
                ++gaps;
                where.erase(it);
            }
            return;
        }
        // A new name is stored with "=", whatever operator brought it in, just as apply does.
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
        // Surviving attributes move down over the dropped slots in one pass. With no drops, the
        // vector is left alone.
        if (object && gaps > 0) {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < object->attributes.size(); ++i)
                if (!dropped[i])
                    object->attributes[kept++] = std::move(object->attributes[i]);
            object->attributes.resize(kept);
        }
        // Everything is cleared, so calling finish twice, or before any reset, has no further
        // effect.
        object = nullptr;
        where.clear();
        dropped.clear();
        gaps = 0;
    }

    // Done with the object before (if any), on to next.
    void reset(ServerObject* next)
    {
        // next must not be null. When a name repeats, emplace keeps the index of its first
        // attribute, which is the one apply's search finds.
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
    // Each call searches linearly. AttributeLoader reaches the same result in constant time per
    // attribute when a file is loaded.
    auto it = std::find_if(attributes.begin(), attributes.end(),
                           [&](const AttributeText& a) { return a.name == attribute.name; });
    // "==" removes the attribute whatever values it names.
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
    // Gives empty text both when the attribute is missing and when it has no values.
    return a && !a->values.empty() ? a->values[0] : std::string();
}

// Codes 4 and 5 set ENABLED to false and to true. Codes 9 and 14 set STATE to paused and to ready.
// Codes without an entry get the not-supported error from handle.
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

ServerObjects::~ServerObjects() = default;

void ServerObjects::addOperation(int code, Operation operation)
{
    // Adding an operation for a code that already has one replaces the earlier operation.
    operations[code] = std::move(operation);
}

std::string ServerObjects::classOid(const std::string& nameOrOid)
{
    // Text that is neither a known name nor a known OID gives an empty result, which create
    // reports as an unknown class.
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
    // These are the names create and modify skip, so none of them is ever stored on an object.
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

void ServerObjects::splitObjectName(const std::string& text, std::string& container,
                                    std::string& name)
{
    // Only the first colon splits the text: "a:b:c" gives container a and name b:c.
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
    // The 'O' value is echoed exactly as given, container included.
    return "5010-002 Object " + request.value('O') + " not found.\n";
}

const ServerObject* ServerObjects::target(const Request& request) const
{
    // Without an 'O' line there is no target, even when the request gives a class.
    if (!request.has('O'))
        return nullptr;
    std::string container, name;
    splitObjectName(request.value('O'), container, name);
    return lookup(request.value('c'), container, name);
}

const std::vector<const ServerObject*>& ServerObjects::withName(const std::string& name) const
{
    // The static empty list lets callers hold a reference whatever name they ask for.
    static const std::vector<const ServerObject*> none;
    auto it = byName.find(name);
    return it == byName.end() ? none : it->second;
}

const ServerObject* ServerObjects::lookup(const std::string& cls, const std::string& container,
                                          const std::string& name) const
{
    // byName lists follow the order of indexing, not the objects' order. So among the matches, the
    // one with the smallest order, the earliest in the set, is taken.
    const ServerObject* found = nullptr;
    for (const ServerObject* o : withName(name)) {
        if ((cls.empty() || o->cls == cls) && (container.empty() || o->container == container) &&
            (!found || o->order < found->order))
            found = o;
    }
    return found;
}

const ServerObject* ServerObjects::first(const std::string& cls, const ServerObject* other) const
{
    // Returns the class index's first object other than other. It returns null when the class has
    // no objects, or only other.
    auto it = byClass.find(cls);
    if (it == byClass.end())
        return nullptr;
    for (const ServerObject* o : it->second)
        if (o != other)
            return o;
    return nullptr;
}

const ServerObject* ServerObjects::firstIn(const std::string& container,
                                           const std::string& cls) const
{
    // Works like first, but scans one container's objects for the first of the given class.
    auto it = byContainer.find(container);
    if (it == byContainer.end())
        return nullptr;
    for (const ServerObject* o : it->second)
        if (o->cls == cls)
            return o;
    return nullptr;
}

std::vector<const ServerObject*> ServerObjects::select(const std::string& cls,
                                                       const std::string& container,
                                                       const std::string& pattern) const
{
    std::vector<const ServerObject*> out;
    const auto matches = [&](const ServerObject* o) {
        return (cls.empty() || o->cls == cls) && (container.empty() || o->container == container) &&
               (pattern.empty() || SimFilter::glob(o->name, pattern));
    };
    // A pattern without "*" is a name: its objects, put in order.
    if (!pattern.empty() && pattern.find('*') == std::string::npos) {
        // A name lookup reaches its objects directly, but in indexing order, hence the sort below.
        // A pattern holding only glob characters other than "*" is taken as a literal name here.
        for (const ServerObject* o : withName(pattern))
            if (matches(o))
                out.push_back(o);
        std::sort(out.begin(), out.end(), ByOrder());
        return out;
    }
    const auto fromIndex = [&](const std::unordered_map<std::string, Ordered>& index,
                               const std::string& key) {
        auto it = index.find(key);
        if (it != index.end())
            for (const ServerObject* o : it->second)
                if (matches(o))
                    out.push_back(o);
    };
    // Otherwise the narrowest index available is scanned: container first, then class, then the
    // whole set. matches applies the remaining tests, and the results come out in that index's
    // order.
    if (!container.empty()) {
        fromIndex(byContainer, container);
    } else if (!cls.empty()) {
        fromIndex(byClass, cls);
    } else {
        for (const auto& o : ordered)
            if (matches(o.get()))
                out.push_back(o.get());
    }
    return out;
}

std::size_t ServerObjects::count(const std::string& cls) const
{
    auto it = byClass.find(cls);
    return it == byClass.end() ? 0 : it->second.size();
}

long ServerObjects::highestJobNumber() const
{
    // Jobs are keyed by the number their name starts with, or 0 when it starts with none. Jobs
    // "7", "12" and "x" give 12. When the highest key is negative, the result is 0.
    return jobNumbers.empty() ? 0 : std::max(0L, jobNumbers.rbegin()->first);
}

namespace
{

// Orders are this far apart when given out, so that a move finds room between two neighbours
// many times over before they must be spread out again.
const std::uint64_t ORDER_GAP = std::uint64_t(1) << 32;

// A block of 2^level orders around a place is spread out only while it holds no more than
// (2 / 1.5)^level objects: the spreads a move causes stay few and small, amortised, however many
// objects the set holds and whatever the moves before.
double roomyBlock(int level)
{
    // At level 4 this is about 3.16, so a block of 16 orders counts as roomy only while it holds
    // at most two objects.
    return std::pow(4.0 / 3.0, level);
}

long jobNumber(const ServerObject& job)
{
    // Reads the decimal digits at the start of the name. A name that does not start with a number
    // counts as 0.
    return std::strtol(job.name.c_str(), nullptr, 10);
}

} // namespace

void ServerObjects::index(const ServerObject* object)
{
    // The entries are keyed by the object's name, container and class. Any change to those fields,
    // or to the order, must go through a path that unindexes first: place for the order,
    // setContainer for the container.
    byName[object->name].push_back(object);
    byContainer[object->container].insert(object);
    byClass[object->cls].insert(object);
    if (object->cls == JOB)
        ++jobNumbers[jobNumber(*object)];
}

void ServerObjects::unindex(const ServerObject* object)
{
    auto named = byName.find(object->name);
    if (named != byName.end()) {
        // Lists and sets that become empty are dropped, so a later find misses their key and count
        // gives 0.
        std::erase(named->second, object);
        if (named->second.empty())
            byName.erase(named);
    }
    for (auto* table : {&byContainer, &byClass}) {
        // One loop serves both tables, picking the key according to the table being handled.
        auto it = table->find(table == &byContainer ? object->container : object->cls);
        if (it == table->end())
            continue;
        it->second.erase(object);
        if (it->second.empty())
            table->erase(it);
    }
    if (object->cls == JOB) {
        auto it = jobNumbers.find(jobNumber(*object));
        if (it != jobNumbers.end() && --it->second == 0)
            jobNumbers.erase(it);
    }
}

std::uint64_t ServerObjects::nextOrder()
{
    // When one more gap would overflow, the whole set is renumbered first, which lowers lastOrder
    // to the highest new order.
    if (lastOrder > UINT64_MAX - ORDER_GAP)
        renumber();
    lastOrder += ORDER_GAP;
    return lastOrder;
}

const ServerObject& ServerObjects::add(ServerObject object)
{
    // The new object takes the next order, which places it last. A journaled request marks it as
    // created, so edit and removeOne record nothing for it.
    object.order = nextOrder();
    auto made = std::make_unique<ServerObject>(std::move(object));
    const ServerObject* added = made.get();
    ordered.insert(ordered.end(), std::move(made));
    index(added);
    if (journal_)
        journal_->created.insert(added);
    return *added;
}

ServerObject& ServerObjects::edit(const ServerObject& object)
{
    // The first edit of an object in a request copies it, unless the request created it, so before
    // holds each object as it was when the request began. The returned reference must not change
    // the name, class, container or order, because the indexes would not follow; setContainer and
    // the move methods exist for those.
    if (journal_ && journal_->created.count(&object) == 0)
        journal_->before.try_emplace(&object, object);
    return const_cast<ServerObject&>(object);
}

void ServerObjects::setContainer(const ServerObject& object, const std::string& container)
{
    // edit runs first, so the journal copy keeps the old container.
    ServerObject& changed = edit(object);
    auto it = byContainer.find(object.container);
    if (it != byContainer.end()) {
        it->second.erase(&object);
        if (it->second.empty())
            byContainer.erase(it);
    }
    changed.container = container;
    // Only the container index changes here. The object's order and its other index entries stay
    // as they were.
    byContainer[container].insert(&object);
}

void ServerObjects::place(const ServerObject* object, std::uint64_t order)
{
    // The object leaves the indexes before its order changes and rejoins them after. Its node is
    // extracted and reinserted, so its address, and every pointer to it, stays the same.
    unindex(object);
    auto node = ordered.extract(ordered.find(object));
    node.value()->order = order;
    ordered.insert(std::move(node));
    index(object);
}

void ServerObjects::moveToEnd(const ServerObject& object)
{
    // edit records the old order in the journal before place changes it.
    edit(object);
    place(&object, nextOrder());
}

void ServerObjects::moveBefore(const ServerObject& object, const ServerObject& pivot)
{
    edit(object);
    // There are at most two tries. When no order is free below the pivot, makeRoomBefore spreads
    // the block and the second try uses the new gap. For example, previous 2^32 and pivot 2^33
    // give the midpoint 3·2^31.
    for (int tries = 0; tries < 2; ++tries) {
        auto at = ordered.find(&pivot);
        if (at == ordered.end() || &object == &pivot)
            return;
        // When the pivot is first, the gap runs down from 0: a pivot at 2^32 puts the object at
        // 2^31.
        const std::uint64_t previous = at == ordered.begin() ? 0 : (*std::prev(at))->order;
        // An object that already sits straight before the pivot stays where it is.
        if (at != ordered.begin() && std::prev(at)->get() == &object)
            return;
        if (pivot.order - previous >= 2) {
            place(&object, previous + (pivot.order - previous) / 2);
            return;
        }
        // For example, orders 4 and 5 leave no order between them. makeRoomBefore moves them to 5
        // and 10, and the retry places the object at 7.
        makeRoomBefore(pivot);
    }
}

void ServerObjects::moveAfter(const ServerObject& object, const ServerObject& pivot)
{
    auto at = ordered.find(&pivot);
    if (at == ordered.end() || &object == &pivot)
        return;
    auto next = std::next(at);
    // An object already straight after the pivot is only recorded in the journal. Otherwise it
    // goes before the pivot's successor, or to the end when the pivot is last.
    if (next != ordered.end() && next->get() == &object) {
        edit(object);
        return;
    }
    if (next == ordered.end())
        moveToEnd(object);
    else
        moveBefore(object, **next);
}

// The orders a request's journal holds for objects as they were, sorted: a spread gives them
// new ones as well, so that they keep their place among the others.
std::vector<std::uint64_t> ServerObjects::formerOrders() const
{
    std::vector<std::uint64_t> orders;
    if (!journal_)
        return orders;
    // Collects the orders of both edited and destroyed copies, sorted and without repeats, for the
    // binary searches in makeRoomBefore and spread. Without a journal the list is empty.
    for (const auto& [object, was] : journal_->before)
        orders.push_back(was.order);
    for (const ServerObject& was : journal_->destroyed)
        orders.push_back(was.order);
    std::sort(orders.begin(), orders.end());
    orders.erase(std::unique(orders.begin(), orders.end()), orders.end());
    return orders;
}

void ServerObjects::makeRoomBefore(const ServerObject& object)
{
    const std::vector<std::uint64_t> former = formerOrders();
    // The smallest block of orders around the object that is roomy enough; its objects are
    // counted once each as the block grows.
    auto first = ordered.find(&object);
    auto last = std::next(first);
    // live starts at 1 for the object itself. Each wider block only pushes first and last outward,
    // so only newly covered objects are counted.
    std::size_t live = 1;
    for (int level = 2; level < 64; ++level) {
        const std::uint64_t size = std::uint64_t(1) << level;
        // The block is the aligned range of 2^level orders holding the object's order: order 5 at
        // level 3 gives low 0 and high 7.
        const std::uint64_t low = object.order & ~(size - 1);
        const std::uint64_t high = low + (size - 1);
        for (; first != ordered.begin() && (*std::prev(first))->order >= low; --first)
            ++live;
        for (; last != ordered.end() && (*last)->order <= high; ++last)
            ++live;
        // Journal copies whose orders fall inside the block are counted too, since spread gives
        // them places among the live objects.
        const auto count =
            live + static_cast<std::size_t>(std::upper_bound(former.begin(), former.end(), high) -
                                            std::lower_bound(former.begin(), former.end(), low));
        // Roomy, the objects are at least 1.5^level apart once spread.
        if (static_cast<double>(count + 1) <= roomyBlock(level)) {
            // count + 1 steps of size / (count + 1) fit inside the block, so the highest new order
            // stays below high. Sixteen orders holding two objects give a step of 5, and the
            // objects move to low + 5 and low + 10.
            spread(first, last, low, high, size / (count + 1), former);
            return;
        }
    }
    // When no block up to 2^63 orders is roomy, the whole set is renumbered.
    renumber();
}

void ServerObjects::spread(Owned::iterator first, Owned::iterator last, std::uint64_t low,
                           std::uint64_t high, std::uint64_t step,
                           const std::vector<std::uint64_t>& former)
{
    std::vector<std::uint64_t> orders;
    for (auto it = first; it != last; ++it)
        orders.push_back((*it)->order);
    std::vector<std::uint64_t> merged;
    // Both inputs are sorted, live orders by the set and former by formerOrders, so set_union can
    // merge them. unique then drops an order held by both a live object and a journal copy.
    std::set_union(orders.begin(), orders.end(), std::lower_bound(former.begin(), former.end(), low),
                   std::upper_bound(former.begin(), former.end(), high),
                   std::back_inserter(merged));
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    const auto renamed = [&](std::uint64_t order) {
        const auto rank = std::lower_bound(merged.begin(), merged.end(), order) - merged.begin();
        // Each order becomes low + (rank + 1) · step, where rank is its place in merged. With low
        // 0, step 5 and merged [4, 5], 4 becomes 5 and 5 becomes 10.
        return low + (static_cast<std::uint64_t>(rank) + 1) * step;
    };
    // Every object keeps its place among the others: the ordered indexes stay valid.
    for (auto it = first; it != last; ++it) {
        (*it)->order = renamed((*it)->order);
        // lastOrder follows the highest order given out here, so nextOrder keeps handing out
        // orders above all of them.
        lastOrder = std::max(lastOrder, (*it)->order);
    }
    if (journal_) {
        // Journal copies inside the block are renamed by the same rule, so each keeps its place
        // between the live objects around it. Copies outside the block keep their orders.
        const auto within = [&](std::uint64_t order) { return order >= low && order <= high; };
        const auto carry = [&](ServerObject& was) {
            if (within(was.order)) {
                was.order = renamed(was.order);
                lastOrder = std::max(lastOrder, was.order);
            }
        };
        for (auto& [object, was] : journal_->before)
            carry(was);
        for (ServerObject& was : journal_->destroyed)
            carry(was);
    }
}

// Rare: the orders given out at the end reached the end of their range.
void ServerObjects::renumber()
{
    lastOrder = 0;
    // Starting from 0 with step ORDER_GAP, n merged orders become ORDER_GAP, 2·ORDER_GAP and so on
    // up to n·ORDER_GAP, journal copies included. lastOrder ends at the highest of them.
    spread(ordered.begin(), ordered.end(), 0, UINT64_MAX, ORDER_GAP, formerOrders());
}

void ServerObjects::removeOne(const ServerObject* object)
{
    if (journal_) {
        // An object created in this request is simply forgotten. Otherwise destroyed receives its
        // state from before the request: the copy in before when the object was edited, or else a
        // copy taken now.
        if (journal_->created.erase(object) == 0) {
            auto was = journal_->before.find(object);
            if (was == journal_->before.end()) {
                journal_->destroyed.push_back(*object);
            } else {
                journal_->destroyed.push_back(std::move(was->second));
                journal_->before.erase(was);
            }
        }
    }
    // unindex runs before the erase because erasing from ordered destroys the object, and unindex
    // reads its fields.
    unindex(object);
    ordered.erase(ordered.find(object));
}

bool ServerObjects::remove(const ServerObject* object)
{
    // A null pointer, or one the set does not hold, returns false and changes nothing.
    auto it = object ? ordered.find(object) : ordered.end();
    if (it == ordered.end() || it->get() != object)
        return false;
    // A printer's jobs go with it.
    const bool printer = object->cls == classOid("id-oc-printer");
    // The name is copied because removeOne destroys the printer before its jobs are selected.
    const std::string name = object->name;
    removeOne(object);
    if (printer)
        for (const ServerObject* job : select(JOB, name, ""))
            removeOne(job);
    return true;
}

std::string ServerObjects::attributeLines(const ServerObject& object,
                                          const std::vector<std::string>& requested)
{
    // An empty list, or one naming ALL_ATTRIBUTES, shows every attribute in the object's order.
    const bool all = requested.empty() || std::find(requested.begin(), requested.end(),
                                                    ALL_ATTRIBUTES) != requested.end();
    std::string out;
    for (const AttributeText& a : object.attributes) {
        if (!all && std::find(requested.begin(), requested.end(), a.name) == requested.end())
            continue;
        // Each line takes the form name = "v1" "v2", with every value quoted by quoteValue. An
        // attribute with no values gives just "name =".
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
    // A malformed text gets error 5010-001 with the parser's reason, and the set is left
    // untouched.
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
    // An unknown code is answered with 5010-007, and nothing runs.
    auto it = operations.find(request.code);
    if (it == operations.end()) {
        reply.error = "5010-007 Request " + std::to_string(request.code) + " is not supported.\n";
        return reply;
    }
    // changes is built before the operation runs and is destroyed as handle returns, whether the
    // operation returned or threw.
    ObservedChanges changes(*this, request.code);
    try {
        it->second(*this, request, reply);
    } catch (const std::exception& e) {
        // An exception discards any output already written. Changes already made to the set are
        // not undone here.
        reply.out.clear();
        reply.error = std::string("5010-008 Request failed: ") + e.what() + ".\n";
    }
    return reply;
}

bool ServerObjects::loadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The reason comes from errno as the failed open left it.
        error = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return loadText(text.str(), error);
}

// Unindented "object CLASS NAME CONTAINER" lines start objects, and the indented lines under them
// hold attribute text. Under a job, an indented "document NAME" line opens a document whose
// attributes run until a line indented no deeper. The first bad line stops the load with its line
// number in error. Objects added before that line stay in the set.
bool ServerObjects::loadText(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    ServerObject* object = nullptr;
    ServerObject* document = nullptr;
    std::size_t documentIndent = 0;
    // The document's finished before its job's documents grow: a push may move the documents.
    AttributeLoader objectAttributes, documentAttributes;
    while (std::getline(in, line)) {
        ++number;
        // Blanks and tabs count the same toward the indent, one column each.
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
            // classOid accepts a class name or an OID and stores the OID. An unknown class or a
            // missing name stops the load.
            o.cls = classOid(cls);
            if (o.cls.empty() || o.name.empty()) {
                error = where + "object needs a known class and a name";
                return false;
            }
            // Both loaders finish the previous object and its document before the new object is
            // added.
            documentAttributes.finish();
            objectAttributes.finish();
            // add returns a constant reference; edit gives a changeable one, and it records
            // nothing for an object the current request created.
            object = &edit(add(std::move(o)));
            objectAttributes.reset(object);
            document = nullptr;
            continue;
        }
        if (!object) {
            error = where + "attribute outside an object";
            return false;
        }
        // "document" is a keyword only under a job. Under any other class, the line is read as
        // attribute text.
        if (keyword == "document" && object->cls == JOB) {
            ServerObject d;
            d.cls = XnDocument::CLASS_OID;
            words >> d.name;
            documentAttributes.finish();
            object->documents.push_back(std::move(d));
            document = &object->documents.back();
            documentAttributes.reset(document);
            // A later line indented no deeper than this one closes the document, and the lines
            // after it go to the job again.
            documentIndent = indent;
            continue;
        }
        // For example, after "  document 1", the line "    copies = 2" goes to the document, while
        // "  copies = 2" goes back to the job.
        if (document && indent <= documentIndent) {
            documentAttributes.finish();
            document = nullptr;
        }
        std::vector<AttributeText> attributes;
        // Each line is a separate attribute text, and its attributes apply in order to the
        // document or the object.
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
