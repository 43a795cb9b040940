// The simulator's in-memory server objects (servers, printers, queues, jobs with documents,
// media, transforms, initial-value objects ...) and its answers to the object operations of the
// request text. Operations are looked up by request code in a table, so further codes can be
// taught with addOperation.
#pragma once

#include <functional>
#include <map>
#include <string>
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

class ServerObjects
{
public:
    using Operation = std::function<void(ServerObjects&, const Request&, Reply&)>;

    ServerObjects();

    // Seed data: blocks of "object <class> <name> [<container>]" (a name with blanks in double
    // quotes, escaped as std::quoted writes it) followed by indented attribute lines; "document <name>" inside a job starts a document whose attributes are indented
    // further. "#" starts a comment line.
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

    // The class identifier of a class name or identifier; empty when neither is known.
    static std::string classOid(const std::string& nameOrOid);

    // The object a request names ("zc" class when present, "zO" container and name); null when
    // there is none.
    ServerObject* target(const Request& request);
    // Objects of a class (empty: any) in a container (empty: any) whose name matches a
    // "*" pattern (empty: all).
    std::vector<ServerObject*> select(const std::string& cls, const std::string& container,
                                      const std::string& pattern);
    bool remove(const ServerObject* object);

    std::vector<ServerObject>& objects() { return all; }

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
    std::vector<ServerObject> all;
    std::map<int, Operation> operations;
    ObjectObserver* observer_ = nullptr;
};

} // namespace xnsim
