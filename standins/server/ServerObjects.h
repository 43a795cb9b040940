// The simulator's in-memory server objects (servers, printers, queues, jobs with documents,
// media, transforms, initial-value objects ...) and its answers to the object operations of the
// request text. Operations are looked up by request code in a table, so further codes can be
// taught with addOperation.
//
// Objects are found through indexes (by name, by container, by class, job numbers), so that a
// request that touches a few objects costs the same however many the set holds. Lookups hand
// out const objects: whatever changes one goes through edit() or the set's own operations, so
// that a request's journal (ObjectObserver.h) learns of every change where it is made.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "RequestText.h"

namespace xnsim
{

class ObjectObserver;

struct ServerObject {
    std::string cls;       // class identifier (dotted)
    std::string name;      // object name
    std::string container; // the server object it belongs to (a job's printer); may be empty
    std::vector<AttributeText> attributes;
    std::vector<ServerObject> documents; // jobs only
    // Its place in the set: objects are listed in the order of these; kept by ServerObjects.
    std::uint64_t order = 0;

    const AttributeText* find(const std::string& attribute) const;
    // Applies one attribute of a request: "=" replaces, "+=" adds values, "-=" removes them,
    // "==" drops the attribute (back to the server's default).
    void apply(const AttributeText& attribute);
    void setValue(const std::string& attribute, const std::string& value);
    std::string firstValue(const std::string& attribute) const;
};

// Output and error text of one request, as the server sends them back.
struct Reply {
    std::string out;
    std::string error;
};

// What one request did to the set, kept while it runs: the objects it changed in place (as
// they were before, place included), those it made, and those it removed (as they were).
struct ChangeJournal {
    std::unordered_map<const ServerObject*, ServerObject> before;
    std::unordered_set<const ServerObject*> created;
    std::vector<ServerObject> destroyed;
};

class ServerObjects
{
public:
    using Operation = std::function<void(ServerObjects&, const Request&, Reply&)>;

    ServerObjects();
    ~ServerObjects();
    ServerObjects(const ServerObjects&) = delete;
    ServerObjects& operator=(const ServerObjects&) = delete;

    // Seed data: blocks of "object <class> <name> [<container>]" (a name with blanks in double
    // quotes, escaped as std::quoted writes it) followed by indented attribute lines; "document
    // <name>" inside a job starts a document whose attributes are indented further. "#" starts
    // a comment line.
    bool loadFile(const std::string& path, std::string& error);
    bool loadText(const std::string& text, std::string& error);

    // Answers one request text as received. Never throws; malformed or unknown requests get
    // error text.
    Reply handle(const std::string& bytes);
    Reply handle(const Request& request);

    void addOperation(int code, Operation operation);

    // Told of every object that a request creates, destroys or changes (ObservedChanges); null:
    // nobody.
    void setObserver(ObjectObserver* observer) { observer_ = observer; }
    ObjectObserver* observer() const { return observer_; }
    // The journal of the request under way, while one is kept (ObservedChanges); null: changes
    // are not kept.
    void setJournal(ChangeJournal* journal) { journal_ = journal; }
    ChangeJournal* journal() const { return journal_; }

    // The class identifier of a class name or identifier; empty when neither is known.
    static std::string classOid(const std::string& nameOrOid);

    // The object a request names ("zc" class when present, "zO" container and name); null when
    // there is none.
    const ServerObject* target(const Request& request) const;
    // The first object, in the set's order, of that name (exactly) of a class (empty: any) in a
    // container (empty: any); null when there is none.
    const ServerObject* lookup(const std::string& cls, const std::string& container,
                               const std::string& name) const;
    // The first object of a class, other than `other` when that is given; null when there is
    // none.
    const ServerObject* first(const std::string& cls, const ServerObject* other = nullptr) const;
    // The first object, in the set's order, of a class in a container; null when there is none.
    const ServerObject* firstIn(const std::string& container, const std::string& cls) const;
    // Every object of that name (exactly), in no particular order.
    const std::vector<const ServerObject*>& withName(const std::string& name) const;
    // Objects of a class (empty: any) in a container (empty: any) whose name matches a
    // "*" pattern (empty: all), in the set's order.
    std::vector<const ServerObject*> select(const std::string& cls, const std::string& container,
                                            const std::string& pattern) const;
    std::size_t count(const std::string& cls) const;
    std::size_t size() const { return ordered.size(); }
    // The highest number among the jobs' names (0 when there is none or none is above 0).
    long highestJobNumber() const;

    // Adds an object after all others.
    const ServerObject& add(ServerObject object);
    // The object, to be changed in place (not its class, name or container: setContainer).
    ServerObject& edit(const ServerObject& object);
    void setContainer(const ServerObject& object, const std::string& container);
    void moveToEnd(const ServerObject& object);
    void moveBefore(const ServerObject& object, const ServerObject& pivot);
    void moveAfter(const ServerObject& object, const ServerObject& pivot);
    // Removes an object; a printer's jobs go with it. False when the set does not hold it.
    bool remove(const ServerObject* object);

    // Attribute lines of a reply, restricted to the requested names when there are any.
    static std::string attributeLines(const ServerObject& object,
                                      const std::vector<std::string>& requested);
    // One object of a list reply: its name line and attribute lines (for a job, its documents
    // follow, each with its own name line).
    static std::string listEntry(const ServerObject& object,
                                 const std::vector<std::string>& requested);
    // Attributes that steer a request rather than describe an object.
    static bool isRequestAttribute(const std::string& name);
    // Splits "container:name"; a text without ":" is a name alone.
    static void splitObjectName(const std::string& text, std::string& container, std::string& name);
    static std::string notFound(const Request& request);

private:
    // Objects by place; also finds the object at a place.
    struct ByOrder {
        using is_transparent = void;
        static std::uint64_t key(std::uint64_t order) { return order; }
        static std::uint64_t key(const ServerObject* o) { return o->order; }
        static std::uint64_t key(const std::unique_ptr<ServerObject>& o) { return o->order; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            return key(a) < key(b);
        }
    };
    using Ordered = std::set<const ServerObject*, ByOrder>;

    void index(const ServerObject* object);
    void unindex(const ServerObject* object);
    // Gives an object a new place: out of the ordered indexes, the new order, back in.
    void place(const ServerObject* object, std::uint64_t order);
    void removeOne(const ServerObject* object);
    // Makes room before an object by spreading out the orders of a few objects around it.
    void makeRoomBefore(const ServerObject& object);
    using Owned = std::set<std::unique_ptr<ServerObject>, ByOrder>;
    // Gives the objects from first to last, which hold every order from low to high, and the
    // journal's former orders among them the orders low + step, low + 2 step ..., in their order.
    void spread(Owned::iterator first, Owned::iterator last, std::uint64_t low, std::uint64_t high,
                std::uint64_t step, const std::vector<std::uint64_t>& former);
    std::vector<std::uint64_t> formerOrders() const;
    // Spreads every order out again, when the orders given out reach the end of their range.
    void renumber();
    std::uint64_t nextOrder();

    Owned ordered;
    std::unordered_map<std::string, std::vector<const ServerObject*>> byName;
    std::unordered_map<std::string, Ordered> byContainer;
    std::unordered_map<std::string, Ordered> byClass;
    std::map<long, std::size_t> jobNumbers;
    std::uint64_t lastOrder = 0;

    std::map<int, Operation> operations;
    ObjectObserver* observer_ = nullptr;
    ChangeJournal* journal_ = nullptr;
};

} // namespace xnsim
