#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"

namespace quorvane {

// The object stores (S3, Azure Blob, Cloud Storage) behind one entry each for
// a fetch, the watch's probe and a blocking fetch.

bool isCloudSource(const RemoteSource &source);

// fetchS3Object, fetchAzureBlob or fetchGcsObject by the location's kind;
// another kind answers with an error.
void fetchCloudObject(const RemoteSource &source, const RemoteCredential &credential,
                      ProgressCallback progress, CancelTokenPtr cancel,
                      RemoteDone<RemoteFetchResult> done);
// The HEAD probe of the object.
void statCloudObject(const RemoteSource &source, const RemoteCredential &credential,
                     RemoteDone<RemoteStat> done);

} // namespace quorvane
