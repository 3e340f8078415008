/*
 * Checks how credentials and trusted hosts are turned into JSON and back, and how a trusted host
 * becomes a TLS policy. Reading is strict: an entry of the wrong shape yields nothing rather than
 * a half-filled value, while an optional field may be missing or null. The written text is
 * compared character for character, so a renamed or reordered field fails here before it makes
 * stored entries unreadable.
 */
#include "remote/base/remote_credential.h"
#include "tests/remote/remote_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

// Registered while the program's globals are initialised, before any test runs. The variable
// exists only for that call, and GoogleTest takes ownership of the environment.
[[maybe_unused]] auto *const remoteEnvironment =
    ::testing::AddGlobalTestEnvironment(new RemoteEnvironment);

// Json::parse throws on malformed text, so the inputs must be valid JSON. An empty result then
// means that the reader itself turned the value down.
std::optional<RemoteCredential> fromText(const char *json)
{
    return credentialFromJson(Json::parse(json));
}

} // namespace

TEST(RemoteCredentialJson, EveryStoredKindWritesItsExactText)
{
    // The texts rely on ordered_json, which keeps the fields in the order they were added. An
    // optional without a value is written as null and not left out, as passphrase shows.
    const std::pair<RemoteCredential, const char *> cases[] = {
        {BearerCredential{"t0k"}, R"({"t":"bearer","token":"t0k"})"},
        {BasicCredential{"ann", "pw"}, R"({"t":"basic","username":"ann","password":"pw"})"},
        {ApiKeyCredential{"X-Key", "v"}, R"({"t":"apiKey","headerName":"X-Key","value":"v"})"},
        {RawHeadersCredential{{{"A", "1"}, {"B", "2"}}},
         R"({"t":"rawHeaders","headers":{"A":"1","B":"2"}})"},
        {SshPasswordCredential{"pw"}, R"({"t":"sshPassword","password":"pw"})"},
        {SshKeyCredential{"/k", std::nullopt},
         R"({"t":"sshKey","keyPath":"/k","passphrase":null})"},
        {SshKeyCredential{"/k", "pp"}, R"({"t":"sshKey","keyPath":"/k","passphrase":"pp"})"},
        {AwsKeysCredential{"AK", "SK", "", std::nullopt, "http://minio"},
         R"({"t":"awsKeys","accessKeyId":"AK","secretAccessKey":"SK","region":"","sessionToken":null,"endpoint":"http://minio"})"},
        {AzureCredential{"acct", std::nullopt, "sv=1"},
         R"({"t":"azure","account":"acct","sharedKey":null,"sasToken":"sv=1"})"},
        {GcsCredential{"g"}, R"({"t":"gcs","bearerToken":"g"})"},
        {FtpCredential{"u", "p"}, R"({"t":"ftp","username":"u","password":"p"})"},
        {RepoTokenCredential{"r"}, R"({"t":"repoToken","token":"r"})"},
    };
    for (const auto &[credential, text] : cases) {
        SCOPED_TRACE(text);
        const std::optional<Json> json = credentialToJson(credential);
        ASSERT_TRUE(json);
        EXPECT_EQ(encodeSecretJson(*json).toStdString(), text);
        // Reading back must give an equal credential, so a field that is written but not read is
        // noticed too.
        EXPECT_EQ(credentialFromJson(*json), credential);
    }
    // These two kinds have no stored form, and asking for one gives nothing.
    EXPECT_FALSE(credentialToJson(NoCredential{}));
    EXPECT_FALSE(credentialToJson(AwsDefaultChainCredential{"eu-west-1", std::nullopt}));
}

TEST(RemoteCredentialJson, ReadsMissingAndNullOptionalsAndSkipsWrongTypes)
{
    EXPECT_EQ(fromText(R"({"t":"sshKey","keyPath":"/k"})"),
              RemoteCredential(SshKeyCredential{"/k", std::nullopt}));
    EXPECT_EQ(fromText(R"({"t":"azure","account":"acct"})"),
              RemoteCredential(AzureCredential{"acct", std::nullopt, std::nullopt}));
    EXPECT_EQ(fromText(R"({"t":"awsKeys","accessKeyId":"A","secretAccessKey":"S","region":""})"),
              RemoteCredential(AwsKeysCredential{"A", "S", "", std::nullopt, std::nullopt}));
    // Header values are the exception to the strict types: the number 5 is taken as the text "5".
    EXPECT_EQ(fromText(R"({"t":"rawHeaders","headers":{"N":5,"S":"x"}})"),
              RemoteCredential(RawHeadersCredential{{{"N", "5"}, {"S", "x"}}}));
    // An optional field may be missing, but with a wrong type it spoils the whole entry, as the
    // passphrase 7 does. The region is required: an empty text is accepted above, while a missing
    // or null one is refused here. An unknown, missing or non-text "t" is refused as well.
    for (const char *bad : {
             R"({"t":"sshKey","keyPath":"/k","passphrase":7})",
             R"({"t":"awsKeys","accessKeyId":"A","secretAccessKey":"S"})",
             R"({"t":"awsKeys","accessKeyId":"A","secretAccessKey":"S","region":null})",
             R"({"t":"basic","username":"u"})",
             R"({"t":"basic","username":"u","password":1})",
             R"({"t":"rawHeaders","headers":[]})",
             R"({"t":"repoToken","token":false})",
             R"({"t":"oauth","token":"x"})",
             R"({"token":"x"})",
             R"({"t":3})",
             R"([1,2])",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fromText(bad));
    }
}

TEST(TrustedHostJson, WritesAndReadsEveryMode)
{
    const TrustedHost pinned{"example.org", TlsTrustMode::pinSha256, "AB12", std::nullopt};
    EXPECT_EQ(encodeSecretJson(pinned.toJson()).toStdString(),
              R"({"host":"example.org","mode":"pinSha256","sha256":"AB12","caPemPath":null})");
    // The CA path is set for each mode, including those that do not use it, and has to survive the
    // round trip.
    for (TlsTrustMode mode : {TlsTrustMode::systemDefault, TlsTrustMode::pinSha256,
                              TlsTrustMode::customCa, TlsTrustMode::allowSelfSigned}) {
        const TrustedHost entry{"h", mode, std::nullopt, "/ca.pem"};
        EXPECT_EQ(TrustedHost::fromJson(entry.toJson()), entry);
    }
    // A mode that is not known does not reject the entry. It falls back to the system's trust, so
    // an unfamiliar word can never loosen the checks.
    const auto unknownMode =
        TrustedHost::fromJson(Json::parse(R"({"host":"h","mode":"trustAll"})"));
    ASSERT_TRUE(unknownMode);
    EXPECT_EQ(unknownMode->mode, TlsTrustMode::systemDefault);
    // A host is required and may not be empty, and the optional fields must be text when they are
    // present.
    for (const char *bad :
         {R"({"host":"","mode":"pinSha256"})", R"({"mode":"pinSha256"})",
          R"({"host":"h","sha256":5})", R"({"host":"h","caPemPath":[]})", R"({"host":7})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TrustedHost::fromJson(Json::parse(bad)));
    }
}

TEST(TrustedHostPolicy, EachModeGivesItsPolicyOrTheSystemsTrust)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.pem"));
    const QString garbage = dir.filePath(QStringLiteral("garbage.pem"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The PEM markers are right but the body between them cannot be decoded, so the file is found
    // and still yields no certificate.
    file.write("-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n");
    file.close();

    // No policy means that the system's trust applies. That holds for a pin of blanks only, an
    // empty CA path, a missing file and a file without a usable certificate. With systemDefault
    // the pin and the path are ignored even when set.
    EXPECT_FALSE(TrustedHost({"h", TlsTrustMode::systemDefault, "ab", "/x"}).toTlsPolicy());
    EXPECT_FALSE(TrustedHost({"h", TlsTrustMode::pinSha256, "  ", {}}).toTlsPolicy());
    EXPECT_FALSE(TrustedHost({"h", TlsTrustMode::customCa, {}, ""}).toTlsPolicy());
    EXPECT_FALSE(TrustedHost({"h", TlsTrustMode::customCa, {}, missing}).toTlsPolicy());
    EXPECT_FALSE(TrustedHost({"h", TlsTrustMode::customCa, {}, garbage}).toTlsPolicy());

    // Blanks around the pin are cut off, so " AB " becomes "AB".
    const auto pin = TrustedHost({"h", TlsTrustMode::pinSha256, " AB ", {}}).toTlsPolicy();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->pinnedSha256, QStringLiteral("AB"));
    const auto selfSigned = TrustedHost({"h", TlsTrustMode::allowSelfSigned, {}, {}}).toTlsPolicy();
    ASSERT_TRUE(selfSigned);
    EXPECT_TRUE(selfSigned->allowSelfSigned);
    // Allowing self-signed certificates names no particular one, so no accepted fingerprint is
    // set.
    EXPECT_FALSE(selfSigned->acceptedSha256);
}
