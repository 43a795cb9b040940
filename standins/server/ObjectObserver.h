// Changes of the simulator's object set as others learn of them: what one request created,
// destroyed or changed, found by comparing the set before and after it.
#pragma once

#include <string>
#include <vector>

#include "ServerObjects.h"

namespace xnsim
{

struct ObjectChange {
    enum Kind { Created, Destroyed, Changed };
    Kind kind = Changed;
    int code = 0;        // request code of the request that made the change
    ServerObject object; // as it is now; as it was for a destroyed object
    ServerObject before; // as it was, for a changed object
    std::string server;  // the server the object belongs to, through its containers
    // Attributes added or given other values, then those removed; for a created object all of
    // its attributes.
    std::vector<std::string> changed;
    std::vector<std::string> removed;
};

class ObjectObserver
{
public:
    virtual ~ObjectObserver() = default;
    virtual void objectChanged(const ObjectChange& change) = 0;
};

// Tells the set's observer, when it ends, what changed in the set while it lived. Whoever
// changes the set on behalf of a request makes one after taking the set's lock, so that it ends
// before the lock is released and before the reply goes out.
class ObservedChanges
{
public:
    ObservedChanges(ServerObjects& set, int code);
    ~ObservedChanges();
    ObservedChanges(const ObservedChanges&) = delete;
    ObservedChanges& operator=(const ObservedChanges&) = delete;

private:
    static bool readOnly(int code);

    ServerObjects& set;
    int code;
    bool watching;
    std::vector<ServerObject> before;
};

// The changes from before to after, objects matched by class, container and name: created and
// changed ones in the order of after, then destroyed ones in the order of before. A job whose
// documents changed counts as changed.
std::vector<ObjectChange> changesBetween(const std::vector<ServerObject>& before,
                                         const std::vector<ServerObject>& after, int code);

} // namespace xnsim
