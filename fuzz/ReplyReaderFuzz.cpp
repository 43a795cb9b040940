// Any text a server sends must be read into attributes or objects without a crash, a leak or
// an overrun, whatever it holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "JobPage.h"
#include "XnObject.h"
#include "XnPrinter.h"

namespace
{

// Where the walk of the records leaves what it read, so that no read is left out.
volatile std::size_t walkedBytes = 0;

struct Reader : XnPrinter {
    using XnObject::appendReturnedAttributes;
};

void release(SimpleStorage<XnObject*>& objects)
{
    for (int i = 1; i <= objects.getNumElems(); ++i) {
        XnObject* o = nullptr;
        objects.getNthElem(i, o);
        delete o;
    }
    objects.clean();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Str texts end at their first NUL, as replies do on the wire.
    std::string text(reinterpret_cast<const char*>(data), size);
    Str reply(text.c_str());

    AttributeString requested;
    requested.setName(Str("1.3.57.0.4.3.3.999.7"));
    requested.push(Str("1.0.10175.1.3.1.0"));
    requested.push(Str("a"));

    Reader reader;
    reader.setUniqueAttribute(requested);
    reader.appendReturnedAttributes(reply);

    SimpleStorage<XnObject*> objects;
    reader.appendObjects(requested, reply, objects);
    release(objects);
    reader.appendJobObjects(requested, reply, objects);
    release(objects);

    // The Java finder reads job pages as records: every name and value it hands on must lie
    // within what it read.
    JobPage page;
    page.setRequested(requested);
    std::size_t bytes = 0;
    for (int round = 0; round < 2; ++round) {
        const int jobs = page.read(reply);
        for (int j = 1; j <= jobs; ++j) {
            const JobPage::Job* job = page.job(j);
            std::vector<const JobPage::Object*> records{&job->own};
            for (int d = 1; const JobPage::Object* document = page.document(*job, d); ++d)
                records.push_back(document);
            for (const JobPage::Object* record : records)
                for (int i = 1; i <= page.attributeCount(*record); ++i) {
                    bytes += std::strlen(page.name(*record, i));
                    for (int v = 1; v <= page.valueCount(*record, i); ++v)
                        bytes += std::strlen(page.value(*record, i, v));
                    bytes += std::strlen(page.firstValue(*record, i));
                }
        }
    }
    walkedBytes = bytes;
    return 0;
}
