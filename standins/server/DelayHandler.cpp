/*
 * Sleeps for the number of milliseconds in a request's "xnsim-delay" attribute, then returns false
 * so the handlers after it still answer.
 */
#include "DelayHandler.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "RequestText.h"

const char* const DelayHandler::ATTRIBUTE = "xnsim-delay";

bool DelayHandler::handle(const SimRequest& simRequest, ServerSession&)
{
    xnsim::Request request;
    std::string error;
    xnsim::AttributeText delay;
    if (xnsim::parseRequest(simRequest.text, request, error) &&
        request.attribute(ATTRIBUTE, delay) && !delay.values.empty()) {
        // Text strtol cannot read gives 0, as "0" does, so only a positive count waits.
        const long milliseconds = std::strtol(delay.values[0].c_str(), nullptr, 10);
        if (milliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    return false;
}
