/*
 * Runs the simulator over a fixed object table in a workspace of the fixture's own, points the
 * process-wide server address at it, and reads back what it received. The constructor writes the
 * table before start() can launch the simulator. requests() reads the simulator's record files,
 * while values() and release() work on the storage a find fills, whose elements count from 1.
 */
#include "FindFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "ObjectItems.h"
#include "XnObject.h"

namespace
{

const char* const objects = R"(object id-oc-server s1
    1.0.10175.1.3.3.0 = s1
object id-oc-printer p1 s1
    1.0.10175.1.3.2.0 = p1
    1.0.10175.1.3.2.2 = "Building 2"
    1.0.10175.1.3.2.5 = 1.3.57.0.4.3.6.999.8
object id-oc-printer p2 s1
    1.0.10175.1.3.2.0 = p2
    1.0.10175.1.3.2.2 = "Basement"
    1.0.10175.1.3.2.5 = 1.3.57.0.4.3.6.999.9
object id-oc-medium m1 s1
    1.0.10175.1.3.4.0 = m1
object id-oc-medium m2 s1
    1.0.10175.1.3.4.0 = m2
object id-oc-medium m3 s1
    1.0.10175.1.3.4.0 = m3
object id-oc-medium m4 s1
    1.0.10175.1.3.4.0 = m4
object id-oc-medium m5 s1
    1.0.10175.1.3.4.0 = m5
object id-oc-job 1 p1
    1.0.10175.1.3.1.0 = 1
    1.0.10175.1.3.1.2 = alice@ws1
    1.0.10175.1.3.1.43 = p1
    document 1
        1.0.10175.1.3.15.0 = 1
    document 2
        1.0.10175.1.3.15.0 = 2
object id-oc-job 2 p1
    1.0.10175.1.3.1.0 = 2
    1.0.10175.1.3.1.2 = bob@ws2
    1.0.10175.1.3.1.43 = p1
object id-oc-job 3 p2
    1.0.10175.1.3.1.0 = 3
    1.0.10175.1.3.1.2 = alice@ws1
    1.0.10175.1.3.1.43 = p2
)";

} // namespace

// data is declared before process, so the workspace exists when its path is handed over; the file
// itself is written in the body, before any start().
FindFixture::FindFixture() : process({"--objects", data.path("objects.txt")})
{
    data.write("objects.txt", objects);
}

bool FindFixture::start()
{
    if (!process.start())
        return false;
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), process.port());
    return true;
}

std::vector<std::string> FindFixture::requests(int code) const
{
    std::vector<int> connections;
    // Directory order is unspecified, so the leading numbers of the ".request" names are gathered
    // and sorted: "10.request" then follows "9.request" rather than "1.request".
    for (const auto& entry : std::filesystem::directory_iterator(process.directory())) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".request") == 0)
            connections.push_back(std::atoi(name.c_str()));
    }
    std::sort(connections.begin(), connections.end());
    std::vector<std::string> out;
    for (int connection : connections) {
        const std::string text = process.readRecord(std::to_string(connection) + ".request");
        // Texts of two bytes or fewer never match; the byte at index 2 is compared as unsigned, so
        // codes above 127 still match.
        if (text.size() > 2 && static_cast<unsigned char>(text[2]) == code)
            out.push_back(text);
    }
    return out;
}

std::vector<std::string> FindFixture::values(const SimpleStorage<XnObject*>& found,
                                             const char* attribute)
{
    std::vector<std::string> out;
    for (int i = 1; i <= found.getNumElems(); ++i) {
        XnObject* o = nullptr;
        found.getNthElem(i, o);
        out.push_back(o ? firstValue(*o, attribute) : "<null>");
    }
    return out;
}

void FindFixture::release(SimpleStorage<XnObject*>& found)
{
    for (int i = 1; i <= found.getNumElems(); ++i) {
        XnObject* o = nullptr;
        // Only elements the storage actually returned are deleted; clean() then drops the pointers
        // left behind.
        if (found.getNthElem(i, o) == 0)
            delete o;
    }
    found.clean();
}
