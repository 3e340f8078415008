/*
 * Keeps the process-wide endpoint overrides that the Azure and Cloud Storage request builders ask
 * for with each URL. One mutex guards both, and setting an empty optional brings back the public
 * service.
 */
#include "remote/cloud/cloud_test_endpoints.h"

#include <QMutex>
#include <QMutexLocker>

namespace quorvane {

namespace {

struct Endpoints
{
    QMutex mutex;
    std::optional<CloudTestEndpoint> azure;
    std::optional<CloudTestEndpoint> gcs;
};

Endpoints &endpoints()
{
    static Endpoints instance;
    return instance;
}

} // namespace

void setAzureTestEndpoint(const std::optional<CloudTestEndpoint> &endpoint)
{
    QMutexLocker lock(&endpoints().mutex);
    endpoints().azure = endpoint;
}

void setGcsTestEndpoint(const std::optional<CloudTestEndpoint> &endpoint)
{
    QMutexLocker lock(&endpoints().mutex);
    endpoints().gcs = endpoint;
}

std::optional<CloudTestEndpoint> azureTestEndpoint()
{
    QMutexLocker lock(&endpoints().mutex);
    // The copy is made while the lock is held, so a caller sees scheme, host and port from one
    // setting.
    return endpoints().azure;
}

std::optional<CloudTestEndpoint> gcsTestEndpoint()
{
    QMutexLocker lock(&endpoints().mutex);
    return endpoints().gcs;
}

} // namespace quorvane
