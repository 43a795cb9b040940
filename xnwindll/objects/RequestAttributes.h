// Identifiers of the attributes that the requests of several object classes carry. Constant at
// namespace scope, so each library build keeps its own copies and exports none.
#pragma once

// The message that goes to the server's operator with an operation.
constexpr const char* OPERATION_MESSAGE = "1.0.10175.1.3.0.5";
// The filter and the attribute names of a list or find request.
constexpr const char* FILTER = "1.3.57.0.4.3.3.999.5";
constexpr const char* REQUESTED = "1.3.57.0.4.3.3.999.7";
