#include "JobPage.h"

#include <cstring>
#include <new>

#include "FaultHooks.h"
#include "XnPrinter.h"

namespace
{

// A name line names a job (printer ":" number) unless a "." follows its last ":", which makes
// it a document's; so the printer's reader has it.
bool namesDocument(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return std::strchr(colon ? colon : name, '.') != nullptr;
}

const char* const NO_TEXT = "";

} // namespace

void JobPage::setRequested(const AttributeString& requested)
{
    requestedNames.clear();
    requestedIndex.clear();
    requestedNames.reserve(static_cast<std::size_t>(requested.getNumValues()));
    for (int i = 1; i <= requested.getNumValues(); ++i) {
        const Str* value = requested.valueAt(i);
        // Names compare as the library's do: up to their first NUL.
        std::string name(value ? value->ptr() : NO_TEXT);
        if (requestedIndex.count(name) == 0) {
            requestedNames.push_back(std::move(name));
            // The names stay where they are: the list is reserved and not changed again.
            requestedIndex.emplace(requestedNames.back(), requestedNames.size() - 1);
        }
    }
}

void JobPage::clear()
{
    bytes.clear();
    valueStarts.clear();
    attributes.clear();
    documents.clear();
    jobs.clear();
    requestedSlots.clear();
}

std::size_t JobPage::keep(const char* text, std::size_t length)
{
    const std::size_t at = bytes.size();
    bytes.append(text, length);
    bytes.push_back('\0');
    return at;
}

void JobPage::startObject()
{
    building.assign(requestedSlots.begin(), requestedSlots.end());
    nextRequested = 0;
    others.clear();
}

JobPage::Object JobPage::finishObject(bool document)
{
    Object object;
    object.firstAttribute = attributes.size();
    object.attributeCount = building.size();
    object.document = document;
    attributes.insert(attributes.end(), building.begin(), building.end());
    return object;
}

JobPage::Attribute& JobPage::slotOf(const char* name, std::size_t length)
{
    // Servers send the requested attributes in their order: the one after the last found is
    // tried first, and the index serves the rest.
    const std::size_t count = requestedSlots.size();
    if (nextRequested < count) {
        Attribute& slot = building[nextRequested];
        if (slot.nameLength == length && std::memcmp(bytes.data() + slot.name, name, length) == 0) {
            ++nextRequested;
            return slot;
        }
    }
    const auto requested = requestedIndex.find(std::string_view(name, length));
    if (requested != requestedIndex.end()) {
        nextRequested = requested->second + 1;
        return building[requested->second];
    }
    std::string key(name, length);
    const auto found = others.find(key);
    if (found != others.end())
        return building[found->second];
    Attribute slot;
    slot.name = keep(name, length);
    slot.nameLength = length;
    building.push_back(slot);
    others.emplace(std::move(key), building.size() - 1);
    return building.back();
}

void JobPage::fill(const AttributeString& attribute)
{
    const char* name = attribute.getName().ptr();
    Attribute& slot = slotOf(name, std::strlen(name));
    // A later line of the name replaces the values of the earlier.
    slot.firstValue = valueStarts.size();
    slot.valueCount = static_cast<std::size_t>(attribute.getNumValues());
    for (std::size_t v = 1; v <= slot.valueCount; ++v) {
        const Str* value = attribute.valueAt(static_cast<int>(v));
        const char* text = value ? value->ptr() : NO_TEXT;
        valueStarts.push_back(keep(text, std::strlen(text)));
    }
}

int JobPage::read(const Str& text)
{
    clear();
    received += static_cast<std::uint64_t>(text.numBytes());
    for (const std::string& name : requestedNames) {
        Attribute slot;
        slot.name = keep(name.data(), name.size());
        slot.nameLength = name.size();
        requestedSlots.push_back(slot);
    }
    // The test seam of the page's containers, which throw when memory runs out.
    if (PlatformFault("memory.allocate", "JobPage") != 0)
        throw std::bad_alloc();
    enum { NONE, IN_JOB, IN_DOCUMENT } current = NONE;
    bool haveJob = false, walking = true, failed = false;
    Job job;
    // The object being built is complete at the next name line, or at the end of the page.
    auto close = [&]() {
        if (current == IN_JOB) {
            job.own = finishObject(false);
            job.firstDocument = documents.size();
            job.documentCount = 0;
        } else if (current == IN_DOCUMENT) {
            const Object document = finishObject(true);
            // A document before any job has none to go into.
            if (haveJob) {
                documents.push_back(document);
                ++job.documentCount;
            }
        }
        current = NONE;
    };
    auto walk = [&](const Str& piece) {
        if (!walking)
            return true;
        if (std::memchr(piece.ptr(), '=', static_cast<std::size_t>(piece.numBytes()))) {
            if (current == NONE)
                return true; // attribute lines before the first name line are skipped
            if (line.fromString(piece) != 0) {
                walking = false;
                failed = true;
                return true;
            }
            fill(line);
            return true;
        }
        close();
        if (namesDocument(piece.ptr())) {
            current = IN_DOCUMENT;
        } else {
            if (haveJob)
                jobs.push_back(job);
            job = Job();
            haveJob = true;
            current = IN_JOB;
        }
        startObject();
        return true;
    };
    if (!XnPrinter::splitReply(text, walk)) {
        jobs.clear();
        return 0;
    }
    if (!failed) {
        close();
        if (haveJob)
            jobs.push_back(job);
    }
    return jobCount();
}

const JobPage::Job* JobPage::job(int n) const
{
    if (n < 1 || static_cast<std::size_t>(n) > jobs.size())
        return nullptr;
    return &jobs[static_cast<std::size_t>(n) - 1];
}

const JobPage::Object* JobPage::document(const Job& job, int n) const
{
    if (n < 1 || static_cast<std::size_t>(n) > job.documentCount)
        return nullptr;
    return &documents[job.firstDocument + static_cast<std::size_t>(n) - 1];
}

const JobPage::Attribute* JobPage::attributeAt(const Object& object, int i) const
{
    if (i < 1 || static_cast<std::size_t>(i) > object.attributeCount)
        return nullptr;
    return &attributes[object.firstAttribute + static_cast<std::size_t>(i) - 1];
}

const char* JobPage::name(const Object& object, int i) const
{
    const Attribute* attribute = attributeAt(object, i);
    return attribute ? bytes.data() + attribute->name : NO_TEXT;
}

int JobPage::valueCount(const Object& object, int i) const
{
    const Attribute* attribute = attributeAt(object, i);
    return attribute ? static_cast<int>(attribute->valueCount) : 0;
}

const char* JobPage::value(const Object& object, int i, int v) const
{
    const Attribute* attribute = attributeAt(object, i);
    if (!attribute || v < 1 || static_cast<std::size_t>(v) > attribute->valueCount)
        return NO_TEXT;
    return bytes.data() + valueStarts[attribute->firstValue + static_cast<std::size_t>(v) - 1];
}

const char* JobPage::firstValue(const Object& object, int i) const
{
    return value(object, i, 1);
}
