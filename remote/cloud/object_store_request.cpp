/*
 * Runs a request builder and sends its result, so that a failed build and a failed transfer both
 * reach the caller through done.
 */
#include "remote/cloud/object_store_request.h"

namespace quorvane {

void fetchBuiltRequest(const std::function<HttpRequest()> &build, ProgressCallback progress,
                       CancelTokenPtr cancel, RemoteDone<RemoteFetchResult> done)
{
    HttpRequest request;
    try {
        request = build();
    } catch (const RemoteFetchException &error) {
        // Here done runs before the function returns. Only RemoteFetchException is turned into an
        // answer; another exception passes to the caller.
        return done(error);
    }
    sendHttpRequest(createHttpClient(std::nullopt), std::move(request), std::move(progress),
                    std::move(cancel), std::move(done));
}

void statBuiltRequest(const std::function<HttpRequest()> &build, RemoteDone<RemoteStat> done)
{
    HttpRequest request;
    try {
        request = build();
    } catch (const RemoteFetchException &error) {
        return done(error);
    }
    statHttpRequest(std::move(request), std::move(done));
}

} // namespace quorvane
