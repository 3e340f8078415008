#pragma once

#include <QString>
#include <optional>

namespace quorvane {

// For in-process tests only: where Azure Blob and Cloud Storage requests go
// instead of the public services (an emulator on the loopback). The program
// itself never sets these.
struct CloudTestEndpoint
{
    QString scheme;
    QString host;
    int port = -1;
};

// Azure requests go path style to the endpoint: the account is the first
// path segment, as the emulator expects.
void setAzureTestEndpoint(const std::optional<CloudTestEndpoint> &endpoint);
void setGcsTestEndpoint(const std::optional<CloudTestEndpoint> &endpoint);

std::optional<CloudTestEndpoint> azureTestEndpoint();
std::optional<CloudTestEndpoint> gcsTestEndpoint();

} // namespace quorvane
