/*
 * Routes a fetch or a probe to the S3, Azure Blob or Cloud Storage code by the alternative the
 * location holds. The dispatchers keep no state and hand the callbacks straight on; a location of
 * another kind is answered through done with an error, not by throwing.
 */
#include "remote/cloud/cloud_fetch.h"

#include "remote/cloud/azure_blob_fetch.h"
#include "remote/cloud/gcs_fetch.h"
#include "remote/cloud/s3_fetch.h"

namespace quorvane {

namespace {

// Returned rather than thrown, because both callers pass it to done.
RemoteFetchException notCloud()
{
    return RemoteFetchException(RemoteFetchErrorKind::unknown,
                                QStringLiteral("Not an S3, Azure Blob or Cloud Storage location"));
}

} // namespace

// Has to list the same kinds as the two dispatchers below; a kind accepted here but missing there
// would end in the notCloud error.
bool isCloudSource(const RemoteSource &source)
{
    return std::holds_alternative<S3Source>(source) ||
           std::holds_alternative<AzureBlobSource>(source) ||
           std::holds_alternative<GcsSource>(source);
}

void fetchCloudObject(const RemoteSource &source, const RemoteCredential &credential,
                      ProgressCallback progress, CancelTokenPtr cancel,
                      RemoteDone<RemoteFetchResult> done)
{
    // Each match returns at once, so the callbacks are moved at most once and done is still intact
    // when no kind matches.
    if (const auto *s3 = std::get_if<S3Source>(&source))
        return fetchS3Object(*s3, credential, std::move(progress), std::move(cancel),
                             std::move(done));
    if (const auto *azure = std::get_if<AzureBlobSource>(&source))
        return fetchAzureBlob(*azure, credential, std::move(progress), std::move(cancel),
                              std::move(done));
    if (const auto *gcs = std::get_if<GcsSource>(&source))
        return fetchGcsObject(*gcs, credential, std::move(progress), std::move(cancel),
                              std::move(done));
    done(notCloud());
}

void statCloudObject(const RemoteSource &source, const RemoteCredential &credential,
                     RemoteDone<RemoteStat> done)
{
    if (const auto *s3 = std::get_if<S3Source>(&source))
        return statS3Object(*s3, credential, std::move(done));
    if (const auto *azure = std::get_if<AzureBlobSource>(&source))
        return statAzureBlob(*azure, credential, std::move(done));
    if (const auto *gcs = std::get_if<GcsSource>(&source))
        return statGcsObject(*gcs, credential, std::move(done));
    done(notCloud());
}

} // namespace quorvane
