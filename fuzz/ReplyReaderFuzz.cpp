// Any text a server sends must be read into attributes or objects without a crash, a leak or
// an overrun, whatever it holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "XnObject.h"
#include "XnPrinter.h"

namespace
{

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
    return 0;
}
