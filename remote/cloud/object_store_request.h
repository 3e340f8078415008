#pragma once

#include "remote/http/http_fetch.h"

#include <functional>

namespace quorvane {

// Sends what build makes with the system's certificate trust; an error while
// building answers done without any request.
void fetchBuiltRequest(const std::function<HttpRequest()> &build, ProgressCallback progress,
                       CancelTokenPtr cancel, RemoteDone<RemoteFetchResult> done);
void statBuiltRequest(const std::function<HttpRequest()> &build, RemoteDone<RemoteStat> done);

} // namespace quorvane
