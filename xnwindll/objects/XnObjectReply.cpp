// The reply side of XnObject: reply text into raw attribute strings, into this object's
// attributes, or into new objects of a list reply.
#include "XnObject.h"

#include <cstring>
#include <vector>

#include "AttributeParser.h"
#include "RequestAttributes.h"
#include "SimpleListIterator.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnResult.h"

namespace
{

bool hasEquals(const Str& raw)
{
    return std::memchr(raw.ptr(), '=', raw.numBytes()) != nullptr;
}

} // namespace

unsigned char XnObject::ExtractRawAttributeStrings(const Str& reply, SimpleList<Str>& raw)
{
    if (!ForEachRawAttributeString(reply, [&raw](const Str& piece) { return raw.insert(piece) == 0; }))
        return 0;
    raw.reset();
    return 1;
}

namespace
{

// The split of ForEachRawAttributeString over the bytes of an ASCII reply, where every byte is
// the symbol it reads as. One piece string serves every piece, so that its store is reused, and
// the runs of bytes a piece keeps join it in one step wherever they follow each other.
unsigned char splitAsciiReply(const char* text, int end, const std::function<bool(const Str&)>& take)
{
    Str piece;
    int runFrom = 0, runTo = 0;
    auto flush = [&]() {
        const bool ok = runTo <= runFrom || piece.appendCharArray(text + runFrom, runTo - runFrom);
        runFrom = runTo;
        return ok;
    };
    auto keep = [&](int from, int count) {
        if (count < 1)
            return true;
        if (from != runTo && !flush())
            return false;
        if (from != runTo)
            runFrom = from;
        runTo = from + count;
        return true;
    };
    int p = 0;
    while (p < end) {
        const int from = p;
        while (p < end && text[p] != '=' && text[p] != '\n')
            ++p;
        if (p >= end)
            return 0;
        piece.setPerceivedLength(0);
        runFrom = runTo = from;
        if (text[p] == '\n') {
            if (!keep(from, p - from) || !flush() || !take(piece))
                return 0;
            ++p;
            continue;
        }
        // The name and its "=".
        keep(from, p + 1 - from);
        int last = p;
        while (last + 1 < end && Str::IsWhiteSpace(static_cast<unsigned char>(text[last + 1])))
            ++last;
        p = last == p ? p + 1 : last;
        const auto at = [text](int i) {
            return static_cast<unsigned short>(static_cast<unsigned char>(text[i]));
        };
        if (!walkQuotedToken(at, end, p, '\n', keep) || !flush() || !take(piece))
            return 0;
        ++p;
    }
    return 1;
}

} // namespace

unsigned char XnObject::ForEachRawAttributeString(const Str& reply,
                                                  const std::function<bool(const Str&)>& take)
{
    const char* bytes = reply.ptr();
    const int size = reply.numBytes();
    if (isAsciiBytes(bytes, size))
        return splitAsciiReply(bytes, size, take);
    // Read where it stands: a copy would hold the whole reply once more.
    const Str& text = reply;
    const int end = text.numSyms();
    int p = 0;
    while (p < end) {
        Str piece;
        unsigned short sym = 0;
        const int from = p;
        while (p < end && (sym = text[p]) != '=' && sym != '\n')
            ++p;
        if (p >= end)
            return 0;
        if (!appendSymbols(piece, text, from, p - from))
            return 0;
        if (sym == '\n') {
            if (!take(piece))
                return 0;
            ++p;
            continue;
        }
        piece += "=";
        int last = p;
        while (last + 1 < end && Str::IsWhiteSpace(text[last + 1]))
            ++last;
        // With white space the value keeps its last white-space symbol (one blank, or the
        // newline of an empty value); without, it starts behind the "=", so that "a=1"
        // keeps its value rather than reading as a request for the default.
        p = last == p ? p + 1 : last;
        Str value;
        if (!copyQuotedToken(text, p, value, '\n'))
            return 0;
        piece += value;
        if (!take(piece))
            return 0;
        ++p;
    }
    return 1;
}

// The query's options (filter, requested attributes) leave this object; the reply is split.
unsigned char XnObject::startListRead(const Str& reply, SimpleList<Str>& raw)
{
    forgetQueryOptions();
    return ExtractRawAttributeStrings(reply, raw);
}

void XnObject::forgetQueryOptions()
{
    deleteAttribute(Str(FILTER));
    deleteAttribute(Str(REQUESTED));
}

int XnObject::appendReturnedAttributes(const Str& reply)
{
    SimpleList<Str> raw;
    if (!ExtractRawAttributeStrings(reply, raw))
        return 1;
    SimpleListIterator it(raw);
    while (const Str* piece = static_cast<const Str*>(it.next())) {
        if (createAttribute(*piece) != 0)
            return 1;
    }
    return 0;
}

int XnObject::appendObjects(const AttributeString& requested, const Str& reply,
                            SimpleStorage<XnObject*>& out)
{
    // The requested list may be the very attribute the query options leave with.
    AttributeString names(requested);
    SimpleList<Str> raw;
    if (!startListRead(reply, raw))
        return 1;

    XnObject* current = nullptr;
    int rc = 0;
    SimpleListIterator it(raw);
    while (const Str* piece = static_cast<const Str*>(it.next())) {
        if (hasEquals(*piece)) {
            if (!current && !(current = createObject(classOid))) {
                rc = XN_OUT_OF_MEMORY;
                break;
            }
            rc = current->createAttribute(*piece);
            if (rc != 0)
                break;
            continue;
        }
        if (current) {
            rc = out.add(current, nullptr);
            if (rc != 0)
                break;
        }
        current = createObject(classOid);
        if (!current) {
            rc = XN_OUT_OF_MEMORY;
            break;
        }
        current->appendRequestedAttributes(names);
    }
    if (rc == 0 && current)
        rc = out.add(current, nullptr);
    // An object not handed to the caller would be lost.
    if (rc != 0)
        delete current;
    return rc;
}

namespace
{

// Position of the "." of a document line: searched only behind the last ":".
int documentDot(Str& name)
{
    int colon = name.reverseSearch(':');
    if (colon < 0)
        colon = 0;
    return name.forwardSearch('.', colon);
}

} // namespace

void XnObject::takeDocumentAttributes(XnJob& job, int n, XnObject& onto)
{
    void* item = nullptr;
    if (job.documents.SimpleStorageBase::getNthElem(n, item) != 0 || !item)
        return;
    XnObject& document = *static_cast<XnDocument*>(item);
    SimpleStorageBase& stored = document.attributes;
    // The attributes taken leave the document's store without being deleted, and then go
    // over as they are, in the document's order, rather than as copies. The ones that stay
    // close up in one pass and the store is cut behind them, so that no removal moves the
    // rest of a long store.
    std::vector<AttributeString*> taken;
    const int count = stored.getNumElems();
    int kept = 0;
    for (int i = 1; i <= count; ++i) {
        void* slot = nullptr;
        stored.getNthElem(i, slot);
        auto* attribute = static_cast<AttributeString*>(slot);
        if (attribute && !attribute->isEmpty()) {
            taken.push_back(attribute);
        } else if (++kept != i) {
            stored.replaceNthElem(kept, slot, nullptr, nullptr);
        }
    }
    for (int i = count; i > kept; --i)
        stored.deleteElem(i, nullptr);
    document.reindex();
    for (AttributeString* attribute : taken)
        onto.storeUnique(*attribute, attribute);
}

// A finished document goes into its job as it stands, rather than as a copy.
void XnObject::handOverDocument(XnJob* job, XnDocument*& document)
{
    if (document && job)
        job->adoptDocument(document);
    else
        delete document;
    document = nullptr;
}

int XnObject::appendJobObjects(const AttributeString& requested, const Str& reply,
                               SimpleStorage<XnObject*>& out)
{
    AttributeString names(requested);
    SimpleList<Str> raw;
    if (!startListRead(reply, raw))
        return 1;
    std::vector<RequestedName> prepared;
    const bool namesRead = readRequestedNames(names, prepared);

    XnJob* job = nullptr;
    XnDocument* document = nullptr;
    XnObject* target = nullptr;
    Str jobName;
    Str previousJobName;
    int rc = 0;

    SimpleListIterator it(raw);
    while (const Str* piece = static_cast<const Str*>(it.next())) {
        if (hasEquals(*piece)) {
            if (!target) {
                job = new XnJob;
                if (!job) {
                    rc = XN_OUT_OF_MEMORY;
                    break;
                }
                target = job;
            }
            rc = target->createAttribute(*piece);
            if (rc != 0)
                break;
            continue;
        }

        handOverDocument(job, document);
        Str name(*piece);
        const int dot = documentDot(name);
        previousJobName = jobName;
        if (dot < 0) {
            jobName = name;
            if (job && (rc = out.add(job, nullptr)) != 0)
                break;
            job = new XnJob;
            if (!job) {
                rc = XN_OUT_OF_MEMORY;
                break;
            }
            target = job;
        } else {
            name.subString(jobName, 0, dot);
            if (!(jobName == previousJobName)) {
                if (job && (rc = out.add(job, nullptr)) != 0)
                    break;
                job = new XnJob;
                if (!job) {
                    rc = 1;
                    break;
                }
            }
            document = new XnDocument;
            if (!document) {
                rc = XN_OUT_OF_MEMORY;
                break;
            }
            target = document;
        }
        if ((namesRead ? target->appendEmptyAttributes(prepared)
                       : target->appendRequestedAttributes(names)) != 0)
            break;
    }
    if (rc == 0) {
        handOverDocument(job, document);
        if (job && (rc = out.add(job, nullptr)) == 0)
            job = nullptr;
    }
    // Objects not handed to the caller would be lost.
    delete document;
    if (rc != 0)
        delete job;
    return rc;
}
