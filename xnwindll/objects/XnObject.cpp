/*
 * Implements the server-object base: process-wide settings kept in function-local statics, a
 * factory that turns a class name or OID into a new object, dispatch of progress callbacks, and
 * the attribute store. The store keeps attributes 1-based, in insertion order, with one per name.
 * A lookup starts either from a 100-bucket hint table, which holds the smallest index of each
 * bucket, or, once the store reaches 16 attributes, from a name index. Every step that appends,
 * removes or bulk-replaces attributes must keep the hints and the index in step: noteAppended, the
 * shifts in deleteAttribute, and reindex after a copy.
 */
#include "XnObject.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "ThinThread.h"
#include "XnAuxSheet.h"
#include "XnDocument.h"
#include "XnIVD.h"
#include "XnIVJ.h"
#include "XnJob.h"
#include "XnMedium.h"
#include "XnPrinter.h"
#include "XnQueue.h"
#include "XnResContext.h"
#include "XnResult.h"
#include "XnServer.h"
#include "XnTransform.h"

namespace
{

// Process-wide settings. Function-local statics, so they exist before any other library
// global (or any caller's global) reaches them.
ThinBinding& remoteBinding()
{
    static ThinBinding binding;
    return binding;
}

Str& localHostName()
{
    static Str host;
    return host;
}

Str& nameServerAddress()
{
    static Str address;
    return address;
}

// The factory of every classTable row; the caller owns the object it returns.
template <class T> XnObject* make()
{
    return new T;
}

struct ClassRow {
    const char* name;
    const char* oid;
    XnObject* (*make)();
};

// The order is the order in which createObject tests.
const ClassRow classTable[] = {
    {"id-oc-job", XnJob::CLASS_OID, make<XnJob>},
    {"id-oc-printer", XnPrinter::CLASS_OID, make<XnPrinter>},
    {"id-oc-queue", XnQueue::CLASS_OID, make<XnQueue>},
    {"id-oc-server", XnServer::CLASS_OID, make<XnServer>},
    {"id-oc-document", XnDocument::CLASS_OID, make<XnDocument>},
    {"id-oc-auxiliary-sheet", XnAuxSheet::CLASS_OID, make<XnAuxSheet>},
    {"id-oc-resource-context", XnResContext::CLASS_OID, make<XnResContext>},
    {"id-oc-initial-value-job", XnIVJ::CLASS_OID, make<XnIVJ>},
    {"id-oc-initial-value-document", XnIVD::CLASS_OID, make<XnIVD>},
    {"id-oc-medium", XnMedium::CLASS_OID, make<XnMedium>},
    {"id-oc-transform", XnTransform::CLASS_OID, make<XnTransform>},
};

} // namespace

// Every constructor ends here: locale "en_US", no worker and no callbacks, and every hint -1,
// which marks an empty bucket.
XnObject::XnObject()
    : locale("en_US"), gateway(0), attributes(10, 10), worker(nullptr), printCallback(nullptr),
      listCallback(nullptr), commandCallback(nullptr), callbackData(nullptr), asyncResult(0)
{
    resetHints();
}

XnObject::XnObject(const char* classOid) : XnObject()
{
    this->classOid = classOid;
}

XnObject::XnObject(const char* classOid, const Str& locale) : XnObject(classOid)
{
    this->locale = locale;
}

XnObject::XnObject(const char* classOid, const Str& host, const Str& port) : XnObject(classOid)
{
    binding = ThinBinding(host, port, 0);
}

// Assignment copies neither the locale, the callbacks, the worker nor recordClass, so a copy
// starts from the defaults and ends with an empty locale.
XnObject::XnObject(const XnObject& other) : XnObject()
{
    locale = "";
    *this = other;
}

// The object owns its worker thread object.
XnObject::~XnObject()
{
    delete worker;
}

void* XnObject::operator new(std::size_t size) noexcept
{
    // A zero-size request becomes 1 so malloc returns a usable pointer. Because this operator is
    // noexcept, a failed allocation makes the new-expression yield null instead of throwing.
    return std::malloc(size ? size : 1);
}

void XnObject::operator delete(void* p) noexcept
{
    std::free(p);
}

void XnObject::operator=(const XnObject& other)
{
    // Emptying our store first would lose the very attributes we are asked to copy.
    if (this == &other)
        return;
    // Identity goes first, then attributes; recordClass, locale, pending attributes, callbacks and
    // worker stay the target's own.
    copyIdentity(other);
    copyAttributes(other);
}

void XnObject::copyIdentity(const XnObject& other)
{
    classOid = other.classOid;
    objectName = other.objectName;
    bindingName = other.bindingName;
    userName = other.userName;
    gateway = other.gateway;
    binding = other.binding;
}

int XnObject::operator==(const XnObject& other) const
{
    // Only the object name is compared, so objects of different classes that share a name compare
    // equal (1).
    return objectName == other.objectName ? 1 : 0;
}

void XnObject::getAclName(const Str& server, Str& name) const
{
    // For server "S" this gives "/.:/subsys/xn/servers/srvr_objs/S/other/misc_object".
    name = "/.:/subsys/xn/servers/srvr_objs/";
    name += server;
    name += "/other/misc_object";
}

int XnObject::getAccessPermissions(const Str&, long& permissions, Str&) const
{
    // Bits 1 and 2 are ORed into whatever the caller passes, and none are cleared; the result is
    // always 0.
    permissions |= 3;
    return 0;
}

void XnObject::setLocalHostName(const Str& host)
{
    localHostName() = host;
}

void XnObject::setRemoteHostAddress(const Str& host, const Str& port)
{
    // Replaces the single process-wide binding, which every later reader sees.
    remoteBinding() = ThinBinding(host, port, 0);
}

void XnObject::setRemoteHostAddress(const Str& host, int port)
{
    remoteBinding() = ThinBinding(host, port, 0);
}

void XnObject::setRemoteHostAddress(const ThinBinding& binding)
{
    remoteBinding() = binding;
}

void XnObject::setNameServerAddress(const Str& host, const Str& port)
{
    // Host "h" and port "9100" give "h:9100".
    Str address(host);
    address += ":";
    address += port;
    nameServerAddress() = address;
}

void XnObject::setNameServerAddress(const Str& host, int port)
{
    Str address(host);
    address += ":";
    address.append(port);
    nameServerAddress() = address;
}

Str XnObject::getLocalHostName()
{
    return localHostName();
}

ThinBinding XnObject::getRemoteHostAddress()
{
    return remoteBinding();
}

Str XnObject::getNameServerAddress()
{
    return nameServerAddress();
}

XnObject* XnObject::createObject(const Str& classNameOrOid)
{
    // Rows are tested in table order and the first whose name or OID equals the argument makes the
    // object; null when no row matches.
    for (const ClassRow& row : classTable) {
        if (classNameOrOid == row.name || classNameOrOid == row.oid)
            return row.make();
    }
    return nullptr;
}

void XnObject::setPrintCallback(PrintCallback callback, void* data)
{
    // The data pointer is shared by all three kinds, so only the last callback set is ever called.
    printCallback = callback;
    listCallback = nullptr;
    commandCallback = nullptr;
    callbackData = data;
}

void XnObject::setListCallback(ListCallback callback, void* data)
{
    printCallback = nullptr;
    listCallback = callback;
    commandCallback = nullptr;
    callbackData = data;
}

void XnObject::setCommandCallback(CommandCallback callback, void* data)
{
    printCallback = nullptr;
    listCallback = nullptr;
    commandCallback = callback;
    callbackData = data;
}

int XnObject::LowerLayerNotifyCallback(void* object)
{
    XnObject* self = static_cast<XnObject*>(object);
    CallbackData& p = self->progress;
    // Callbacks are tried in the order command, list, print; the first one set decides the result,
    // and 0 when none is set.
    if (self->commandCallback)
        return self->commandCallback(self->callbackData, p.getState());
    if (self->listCallback)
        return self->listCallback(self->callbackData, p.getState(), p.getObjectCount());
    if (self->printCallback)
        return self->printCallback(self->callbackData, p.getState(), p.getCurrentFile(),
                                   p.getCurrentPosition(), p.getFileLength());
    return 0;
}

// ---- attribute store ----

unsigned long XnObject::oid_hash(char* name)
{
    // Each byte is added after a 4-bit shift, and any top nibble is folded into bits 4-7 and
    // cleared. Example "ab": 97, then 97*16+98 = 1650, and 1650 % 100 gives bucket 50. A null name
    // lands in bucket 0.
    std::uint32_t h = 0;
    for (const char* p = name; p && *p; ++p) {
        // Bytes count as signed: the server buckets names the same way.
        h = (h << 4) +
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
        std::uint32_t g = h & 0xF0000000u;
        if (g != 0) {
            h ^= g >> 24;
            h &= ~g;
        }
    }
    return h % HINT_BUCKETS;
}

static unsigned long bucketOf(const Str& name)
{
    // oid_hash only reads the name; the cast just meets its char* parameter.
    return XnObject::oid_hash(const_cast<char*>(name.ptr()));
}

void XnObject::resetHints()
{
    for (int& hint : hints)
        hint = -1;
}

// Each hint holds the smallest index of its bucket, or -1 while the bucket is empty; so a
// lookup that starts at the hint never passes over an attribute of its bucket.
void XnObject::rebuildHints()
{
    // Null elements are skipped, so each bucket's hint is the first readable attribute of that
    // bucket.
    resetHints();
    const int count = getNumAttributes();
    for (int i = 1; i <= count; ++i) {
        const AttributeString* a = elementAt(i);
        if (!a)
            continue;
        int& hint = hints[bucketOf(a->getName())];
        if (hint == -1)
            hint = i;
    }
}

void XnObject::reindex()
{
    rebuildHints();
    nameIndex.clear();
    // Below 16 attributes lookups rely on the hints alone.
    if (getNumAttributes() >= IndexedFrom)
        nameIndex.build(attributes);
}

void XnObject::noteAppended(int position, const Str& name)
{
    // Without an index, a build is tried only at positions 16, 32, 64 and so on. At 16, 16 & 15 ==
    // 0 triggers it; 17 does not.
    if (nameIndex.active())
        nameIndex.add(position, AttributeIndex::hashOf(name));
    else if (position >= IndexedFrom && (position & (position - 1)) == 0)
        nameIndex.build(attributes); // retried at doubling sizes only, should it fail
}

const AttributeString* XnObject::elementAt(int n) const
{
    void* item = nullptr;
    // Goes through the base storage's untyped access; any n outside 1 to count, or a failed read,
    // gives null.
    if (attributes.SimpleStorageBase::getNthElem(n, item) != 0)
        return nullptr;
    return static_cast<const AttributeString*>(item);
}

void XnObject::copyAttributes(const XnObject& other)
{
    clearAttributes();
    const int count = other.getNumAttributes();
    for (int i = 1; i <= count; ++i) {
        const AttributeString* a = other.elementAt(i);
        // Stops at the first failed add, keeping the prefix already copied, which reindex then
        // covers.
        if (!a || attributes.add(*a, nullptr) != 0)
            break;
    }
    reindex();
}

void XnObject::takeContents(XnObject& other)
{
    if (this == &other)
        return;
    copyIdentity(other);
    // Ours is emptied before the swap, so other receives an empty store. The hints are copied and
    // the index swapped so they describe the attributes that arrive.
    clearAttributes();
    attributes.swapElements(other.attributes);
    std::copy(std::begin(other.hints), std::end(other.hints), std::begin(hints));
    std::swap(nameIndex, other.nameIndex);
    other.resetHints();
    other.nameIndex.clear();
}

int XnObject::findAttribute(const Str& name, int& index) const
{
    return findInBucket(name, bucketOf(name), index);
}

int XnObject::findInBucket(const Str& name, unsigned long bucket, int& index) const
{
    if (nameIndex.active()) {
        const int found = nameIndex.find(attributes, name, AttributeIndex::hashOf(name));
        // With the index active, a result of 0 means the name is absent.
        if (found == 0)
            return XN_NO_SUCH_ATTRIBUTE;
        index = found;
        return 0;
    }
    const int hint = hints[bucket];
    const int count = getNumAttributes();
    // With hint -1 the scan covers the whole store from 1. Otherwise it starts at the bucket's
    // smallest index, which can lie at or before the name but never after it.
    for (int i = hint == -1 ? 1 : hint; i <= count; ++i) {
        const AttributeString* a = elementAt(i);
        // A hole in the store reports a storage failure rather than absence.
        if (!a)
            return XN_ATTRIBUTE_STORAGE_FAILED;
        if (a->getName() == name) {
            index = i;
            return 0;
        }
    }
    return XN_NO_SUCH_ATTRIBUTE;
}

int XnObject::setUniqueAttribute(const AttributeString& attribute)
{
    return storeUnique(attribute, nullptr);
}

int XnObject::storeUnique(const AttributeString& attribute, AttributeString* owned)
{
    return storeUnique(attribute, owned, bucketOf(attribute.getName()));
}

int XnObject::storeUnique(const AttributeString& attribute, AttributeString* owned,
                          unsigned long bucket)
{
    // An owned attribute is stored as it is, without a copy; when it is not stored it goes.
    using Items = ItemCallbacks<AttributeString>;
    // A null copy function stores the owned pointer as it is; otherwise storage copies attribute.
    const ItemCopyFn copy = owned ? nullptr : Items::Copy;
    const void* item = owned ? static_cast<const void*>(owned) : &attribute;
    int index = 0;
    int rc = findInBucket(attribute.getName(), bucket, index);
    if (rc == 0) {
        // The replaced attribute is freed through Items::Delete, and its position and hints stay
        // as they are.
        if (attributes.SimpleStorageBase::replaceNthElem(index, item, Items::Delete, copy) == 0)
            return 0;
        delete owned;
        return XN_ATTRIBUTE_STORAGE_FAILED;
    }
    // An unreadable store must not grow a second attribute of the name.
    int& hint = hints[bucket];
    // The count is taken before the add, so the new attribute's position is count + 1. Example: a
    // store of 3 and an empty bucket give hint 4.
    const int count = getNumAttributes();
    if (rc != XN_NO_SUCH_ATTRIBUTE || attributes.SimpleStorageBase::add(item, nullptr, copy) != 0) {
        delete owned;
        return XN_ATTRIBUTE_STORAGE_FAILED;
    }
    // A bucket that already has a hint keeps it, because its earlier index stays smaller.
    if (hint == -1)
        hint = count + 1;
    noteAppended(count + 1, attribute.getName());
    return 0;
}

int XnObject::createAttribute(const Str& text)
{
    // Parsed in place on the heap, the attribute is stored as it is rather than copied.
    AttributeString* attribute = new (std::nothrow) AttributeString;
    if (!attribute)
        return XN_ATTRIBUTE_STORAGE_FAILED;
    // A parse failure returns the parser's own code, and the unstored attribute is freed.
    int rc = attribute->fromString(text);
    if (rc != 0) {
        delete attribute;
        return rc;
    }
    return storeUnique(*attribute, attribute);
}

unsigned char XnObject::deleteAttribute(const Str& name)
{
    // The result is 1 when an attribute was removed, and 0 when it was absent or the delete
    // failed.
    int index = 0;
    if (findAttribute(name, index) != 0)
        return 0;
    const unsigned long bucket = bucketOf(name);
    if (attributes.deleteElem(index) != 0)
        return 0;
    if (nameIndex.active())
        nameIndex.remove(index, AttributeIndex::hashOf(name));
    // Elements after index move up one place, so every other bucket's hint beyond it drops by one.
    for (unsigned long k = 0; k < HINT_BUCKETS; ++k) {
        if (k != bucket && hints[k] > index)
            --hints[k];
    }
    if (hints[bucket] == index) {
        // The bucket may hold more attributes behind the removed one; the hint moves to the
        // next of them rather than forgetting them.
        hints[bucket] = -1;
        const int count = getNumAttributes();
        // Elements behind the removed one have already moved up, so the scan starts at index
        // itself. Example: bucket members at 3 and 7; deleting 3 finds the old 7 at 6.
        for (int i = index; i <= count; ++i) {
            const AttributeString* a = elementAt(i);
            if (a && bucketOf(a->getName()) == bucket) {
                hints[bucket] = i;
                break;
            }
        }
    } else if (hints[bucket] > index) {
        --hints[bucket];
    }
    return 1;
}

int XnObject::getAttribute(const Str& name, AttributeString& out) const
{
    int index = 0;
    if (findAttribute(name, index) != 0)
        return XN_NO_SUCH_ATTRIBUTE;
    const AttributeString* a = elementAt(index);
    if (!a)
        return XN_NO_SUCH_ATTRIBUTE;
    out = *a;
    return 0;
}

int XnObject::getNthAttribute(int n, AttributeString& out) const
{
    const AttributeString* a = elementAt(n);
    // An out-of-range n reports a storage failure, not absence.
    if (!a)
        return XN_ATTRIBUTE_STORAGE_FAILED;
    out = *a;
    return 0;
}

int XnObject::getNumAttributes() const
{
    return attributes.getNumElems();
}

void XnObject::clearAttributes()
{
    attributes.clean();
    // The hints and the index are reset together with the store, so no stale position survives.
    resetHints();
    nameIndex.clear();
}

int XnObject::appendRequestedAttributes(const AttributeString& requested)
{
    // The list may be an attribute of this very store, which is about to be emptied: only
    // then is it copied first.
    bool ownAttribute = false;
    // Address comparison over every element; the scan ends at the first match.
    for (int i = 1; !ownAttribute && i <= getNumAttributes(); ++i)
        ownAttribute = elementAt(i) == &requested;
    const AttributeString kept = ownAttribute ? requested : AttributeString();
    const AttributeString& names = ownAttribute ? kept : requested;
    clearAttributes();
    int rc = 0;
    Str name;
    // The loop ends at the first non-zero rc, leaving the names stored so far. A repeated name
    // replaces its earlier empty attribute, so it appears once.
    for (int i = 1; rc == 0 && i <= names.getNumValues(); ++i) {
        if (names.getNthValue(i, name) != 0)
            return XN_ATTRIBUTE_STORAGE_FAILED;
        // Made in place on the heap, the empty attribute is stored as it is, not copied.
        AttributeString* empty = new (std::nothrow) AttributeString;
        if (!empty)
            return XN_ATTRIBUTE_STORAGE_FAILED;
        empty->setName(name);
        rc = storeUnique(*empty, empty);
    }
    return rc;
}

bool XnObject::readRequestedNames(const AttributeString& requested,
                                  std::vector<RequestedName>& names)
{
    // Values are 1-based, and the vector slots are 0-based. On an unreadable value the result is
    // false, with the names read so far left in the vector.
    names.assign(static_cast<size_t>(requested.getNumValues()), RequestedName());
    for (size_t i = 0; i < names.size(); ++i) {
        if (requested.getNthValue(static_cast<int>(i) + 1, names[i].name) != 0)
            return false;
        names[i].bucket = bucketOf(names[i].name);
    }
    return true;
}

int XnObject::appendEmptyAttributes(const std::vector<RequestedName>& names)
{
    // Names come from a separate vector, so emptying the store cannot touch them; buckets are
    // reused rather than hashed again per object.
    clearAttributes();
    int rc = 0;
    for (size_t i = 0; rc == 0 && i < names.size(); ++i) {
        AttributeString* empty = new (std::nothrow) AttributeString;
        if (!empty)
            return XN_ATTRIBUTE_STORAGE_FAILED;
        empty->setName(names[i].name);
        rc = storeUnique(*empty, empty, names[i].bucket);
    }
    return rc;
}
