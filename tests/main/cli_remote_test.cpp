#include "cli_process.h"
#include "tests/remote/hostile_peer.h"

#include <QCryptographicHash>

using namespace quorvane;
using namespace quorvane::cli_process;

namespace {

QString peer(const char *name)
{
    return qEnvironmentVariable(name);
}

// One remote comparison and what it must print, byte for byte. In the expected
// texts "{remote}" stands for the remote location of the case.
struct RemoteCase
{
    const char *name;
    QStringList arguments; // after "compare"
    int code;
    QByteArray out;
    QByteArray err;
    QList<std::pair<QString, QString>> environment = {};
};

class CliRemote : public ProgramFixture
{
protected:
    struct PeakRun
    {
        RunResult run;
        qint64 peakKiB = 0;
    };

    // A headless run whose peak resident set is measured by a small parent that
    // waits for it and reads its children's usage.
    PeakRun runMeasured(const QStringList &arguments)
    {
        const QString report = root.path() + QStringLiteral("/peak.txt");
        const QString measure = QStringLiteral(
            "import resource, subprocess, sys\n"
            "code = subprocess.call(sys.argv[2:])\n"
            "open(sys.argv[1], 'w').write(str(resource.getrusage(resource.RUSAGE_CHILDREN)"
            ".ru_maxrss))\n"
            "sys.exit(code)\n");
        PeakRun result;
        result.run =
            run(QStringList{QStringLiteral("-c"), measure, report, programPath()} + arguments,
                headlessEnvironment(), QString(), QStringLiteral("python3"));
        result.peakKiB = readAll(report).trimmed().toLongLong();
        return result;
    }

    void check(const QList<RemoteCase> &cases)
    {
        for (const RemoteCase &c : cases) {
            SCOPED_TRACE(c.name);
            QProcessEnvironment env = headlessEnvironment();
            // The machine's own cloud credentials never take part.
            for (const char *name :
                 {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_PROFILE"})
                env.remove(QString::fromLatin1(name));
            for (const auto &[name, value] : c.environment)
                env.insert(name, value);
            const RunResult r = run(
                QStringList{QStringLiteral("--headless"), QStringLiteral("compare")} + c.arguments,
                env);
            EXPECT_EQ(r.code, c.code);
            expectWithCopy(r.out, c.out, c.arguments);
            EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
            // Every way out removes the copies.
            EXPECT_EQ(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        }
    }

    // Compares the output with the expected text, "{remote}" standing for the remote
    // location as it was typed: the output never names the private copy.
    void expectWithCopy(const QByteArray &actual, QByteArray expected, const QStringList &arguments)
    {
        for (const QString &argument : arguments)
            if (argument.contains(QLatin1String("://")))
                expected.replace("{remote}", argument.toUtf8());
        EXPECT_EQ(actual.toStdString(), expected.toStdString());
    }

    // The user's known_hosts in the run's home folder.
    void knownHosts(const QByteArray &text)
    {
        writeFile(root.path() + QStringLiteral("/.ssh/known_hosts"), text);
    }
};

QString fingerprintOfBlob(const QString &base64Blob)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromBase64(base64Blob.toLatin1()), QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest.toBase64()).remove('=');
}

TEST_F(CliRemote, HttpSides)
{
    const QString port = peer("QUORVANE_PEER_NGINX_HTTP_PORT");
    if (port.isEmpty())
        GTEST_SKIP() << "needs the nginx peer (QUORVANE_PEER_NGINX_HTTP_PORT); run scripts/test";
    const QString base = QStringLiteral("http://127.0.0.1:") + port;
    const QByteArray basic =
        "Authorization: Basic " + (peer("QUORVANE_PEER_NGINX_BASIC_USER") + QLatin1Char(':') +
                                   peer("QUORVANE_PEER_NGINX_BASIC_PASSWORD"))
                                      .toUtf8()
                                      .toBase64();
    file("a.txt", "alpha\nbeta\ngamma\n");
    file("b.txt", "alpha\ngamma\n");
    QFile limit(work + QStringLiteral("/limit.bin"));
    ASSERT_TRUE(limit.open(QIODevice::WriteOnly) && limit.resize(52428800));
    limit.close();
    const QByteArray fail = "Error: failed to fetch " + base.toUtf8();
    check({
        {"equal",
         {base + "/files/text.txt", "a.txt", "--exit-code"},
         0,
         "--- {remote}\n+++ a.txt\n",
         ""},
        {"different",
         {base + "/files/text.txt", "b.txt", "--exit-code"},
         1,
         "--- {remote}\n+++ b.txt\n@@ -1,3 +1,2 @@\n alpha\n-beta\n gamma\n",
         ""},
        {"missing", {base + "/missing.txt", "a.txt"}, 2, "", fail + "/missing.txt: Not found\n"},
        {"secrets of the location",
         {"http://u:pw@127.0.0.1:" + port + "/missing.txt?sv=1&sig=abc", "a.txt"},
         2,
         "",
         "Error: failed to fetch http://u@127.0.0.1:" + port.toUtf8() +
             "/missing.txt?sv=1: Not found\n"},
        {"no header",
         {base + "/auth/text.txt", "a.txt"},
         2,
         "",
         fail + "/auth/text.txt: Authentication failed\n"},
        {"basic header",
         {base + "/auth/text.txt", "a.txt", "--exit-code", "--auth-header", basic},
         0,
         "--- {remote}\n+++ a.txt\n",
         ""},
        {"header from the environment",
         {"a.txt", base + "/auth/text.txt", "--exit-code"},
         0,
         "--- a.txt\n+++ {remote}\n",
         "",
         {{"QUORVANE_AUTH_HEADER", "X-Other: 1," + basic}}},
        {"server error",
         {base + "/status/500", "a.txt"},
         2,
         "",
         fail + "/status/500: HTTP 500 Internal Server Error\n"},
        {"one byte over the limit",
         {base + "/files/over.bin", "limit.bin"},
         2,
         "",
         fail + "/files/over.bin: File too large\n"},
        {"the limit exactly",
         {base + "/files/limit.bin", "limit.bin", "--exit-code"},
         0,
         "Binary files {remote} and limit.bin are identical\n",
         ""},
        {"the header names the location without its secrets",
         {"http://u:pw@127.0.0.1:" + port + "/files/text.txt?sv=1&sig=abc", "a.txt", "--exit-code"},
         0,
         "--- http://u@127.0.0.1:" + port.toUtf8() + "/files/text.txt?sv=1\n+++ a.txt\n",
         ""},
        // The left side was fetched; the right one fails, and the left copy goes.
        {"second side fails",
         {base + "/files/text.txt", base + "/missing.txt"},
         2,
         "",
         fail + "/missing.txt: Not found\n"},
    });
    // The system's trust alone: a self-signed server is refused, whatever the
    // window may have been told to trust.
    const QString selfSigned = QStringLiteral("https://127.0.0.1:") +
                               peer("QUORVANE_PEER_NGINX_SELF_SIGNED_PORT") +
                               QStringLiteral("/files/text.txt");
    check({{"self-signed certificate",
            {selfSigned, "a.txt"},
            2,
            "",
            "Error: failed to fetch " + selfSigned.toUtf8() +
                ": The certificate is self-signed, and untrusted\n"}});

    // A private authority is trusted from the environment, as OpenSSL's tools do.
    const QString signedByCa = QStringLiteral("https://127.0.0.1:") +
                               peer("QUORVANE_PEER_NGINX_CA_PORT") +
                               QStringLiteral("/files/text.txt");
    const QString caPem = peer("QUORVANE_PEER_NGINX_CA_PEM");
    const QString caFolder = makeDir(QStringLiteral("authorities"));
    writeFile(caFolder + QStringLiteral("/private-ca.pem"), readAll(caPem));
    check({
        {"private authority unknown",
         {signedByCa, "a.txt"},
         2,
         "",
         "Error: failed to fetch " + signedByCa.toUtf8() +
             ": The issuer certificate of a locally looked up certificate could not be found; No "
             "certificates could be verified\n"},
        {"SSL_CERT_FILE",
         {signedByCa, "a.txt", "--exit-code"},
         0,
         "--- {remote}\n+++ a.txt\n",
         "",
         {{"SSL_CERT_FILE", caPem}}},
        {"SSL_CERT_DIR",
         {signedByCa, "a.txt", "--exit-code"},
         0,
         "--- {remote}\n+++ a.txt\n",
         "",
         {{"SSL_CERT_DIR", QStringLiteral("/nonexistent:") + caFolder}}},
    });
}

// Servers that never end a body: the fetch stops at the limit with little memory.
TEST_F(CliRemote, EndlessBodiesStopAtTheLimit)
{
    file("small.txt", "small\n");
    for (const char *mode : {"http-chunked", "http-close", "http-gzip-bomb"}) {
        SCOPED_TRACE(mode);
        testpeer::HostilePeer server{QString::fromLatin1(mode)};
        ASSERT_NE(server.port(), 0) << "python3 is needed for the test peers";
        const QString location = QStringLiteral("http://127.0.0.1:%1/x.bin").arg(server.port());
        const PeakRun r = runMeasured({QStringLiteral("--headless"), QStringLiteral("compare"),
                                       location, QStringLiteral("small.txt")});
        EXPECT_EQ(r.run.code, 2);
        EXPECT_EQ(r.run.err.toStdString(),
                  ("Error: failed to fetch " + location + ": File too large\n").toStdString());
        // The limit is 50 MiB; the body buffer may hold it once, and no more.
        EXPECT_GT(r.peakKiB, 0);
        EXPECT_LT(r.peakKiB, (50 + 60) * 1024) << "peak resident set in KiB";
    }
}

TEST_F(CliRemote, LocationsTheCommandLineCannotFetch)
{
    file("a.txt", "a\n");
    const QByteArray unsupported = "Error: only http/https, ssh/scp, cloud (s3/az/gs), and "
                                   "ftp/ftps remote paths are supported in the CLI: ";
    check({
        {"no host", {"https:///x", "a.txt"}, 2, "", unsupported + "https:///x\n"},
        {"no user",
         {"a.txt", "scp://127.0.0.1/a.txt"},
         2,
         "",
         unsupported + "scp://127.0.0.1/a.txt\n"},
    });
}

TEST_F(CliRemote, SftpSides)
{
    const QString port = peer("QUORVANE_PEER_SSHD_PORT");
    const QString passwordUser = peer("QUORVANE_PEER_SSHD_PASSWORD_USER");
    if (port.isEmpty() || passwordUser.isEmpty())
        GTEST_SKIP() << "needs the sshd peer with its password user (QUORVANE_PEER_SSHD_PORT, "
                        "QUORVANE_PEER_SSHD_PASSWORD_USER: run scripts/test as root)";
    knownHosts(readAll(peer("QUORVANE_PEER_SSHD_KNOWN_HOSTS")));
    const QString password = peer("QUORVANE_PEER_SSHD_PASSWORD");
    const QString keyUser = peer("QUORVANE_PEER_SSHD_USER");
    const QString key = peer("QUORVANE_PEER_SSHD_CLIENT_KEY");
    const QString protectedKey = peer("QUORVANE_PEER_SSHD_CLIENT_PROTECTED_KEY");
    const QString passphrase = peer("QUORVANE_PEER_SSHD_CLIENT_KEY_PASSPHRASE");
    const QString hostAndPort = QStringLiteral("127.0.0.1:") + port;
    const QString byPassword = QStringLiteral("scp://") + passwordUser + '@' + hostAndPort;
    const QString byKey = QStringLiteral("ssh://") + keyUser + '@' + hostAndPort;
    // A file every user may read, and its local copy.
    const QByteArray osRelease = readAll(QStringLiteral("/etc/os-release"));
    ASSERT_FALSE(osRelease.isEmpty());
    file("os-release", osRelease);
    QProcess pem;
    pem.start(QStringLiteral("openssl"),
              {QStringLiteral("genrsa"), QStringLiteral("-traditional"), QStringLiteral("-out"),
               work + "/pkcs1.pem", QStringLiteral("2048")});
    ASSERT_TRUE(pem.waitForFinished(60000) && pem.exitCode() == 0);

    const auto fail = [](const QString &location) {
        return "Error: failed to fetch " + location.toUtf8() + ": ";
    };
    check({
        {"right password",
         {byPassword + "/etc/os-release", "os-release", "--exit-code", "--ssh-password", password},
         0,
         "--- {remote}\n+++ os-release\n",
         ""},
        {"password from the environment",
         {byPassword + "/etc/os-release", "os-release", "--exit-code"},
         0,
         "--- {remote}\n+++ os-release\n",
         "",
         {{"QUORVANE_SSH_PASSWORD", password}}},
        {"the option before the environment",
         {byPassword + "/etc/os-release", "os-release", "--exit-code", "--ssh-password", password},
         0,
         "--- {remote}\n+++ os-release\n",
         "",
         {{"QUORVANE_SSH_PASSWORD", "wrong"}}},
        {"wrong password",
         {byPassword + "/etc/os-release", "os-release", "--ssh-password", "wrong"},
         2,
         "",
         fail(byPassword + "/etc/os-release") + "password authentication failed\n"},
        {"password in the location",
         {QStringLiteral("scp://") + passwordUser + ':' + password + '@' + hostAndPort +
              "/etc/os-release",
          "os-release"},
         2,
         "",
         fail(byPassword + "/etc/os-release") +
             "SSH requires a password or private-key credential; a password in the location is "
             "not used: pass it with --ssh-password\n"},
        {"missing file",
         {byKey + "/etc/no-such-file", "os-release", "--ssh-key", key},
         2,
         "",
         fail(byKey + "/etc/no-such-file") + "no such file: /etc/no-such-file\n"},
        {"folder",
         {byKey + "/etc", "os-release", "--ssh-key", key},
         2,
         "",
         fail(byKey + "/etc") +
             "This path is a directory - open it with a Directory comparison.\n"},
        {"key, scp form",
         {QStringLiteral("scp://") + keyUser + '@' + hostAndPort + "/etc/os-release", "os-release",
          "--exit-code", "--ssh-key", key},
         0,
         "--- {remote}\n+++ os-release\n",
         ""},
        {"encrypted key without passphrase",
         {byKey + "/etc/os-release", "os-release", "--ssh-key", protectedKey},
         2,
         "",
         fail(byKey + "/etc/os-release") +
             "This private key is encrypted; a passphrase is required.\n"},
        {"encrypted key, wrong passphrase",
         {byKey + "/etc/os-release", "os-release", "--ssh-key", protectedKey, "--ssh-passphrase",
          "wrong"},
         2,
         "",
         fail(byKey + "/etc/os-release") +
             "Could not decrypt the private key - wrong passphrase, or corrupt key.\n"},
        {"encrypted key, right passphrase",
         {byKey + "/etc/os-release", "os-release", "--exit-code", "--ssh-key", protectedKey,
          "--ssh-passphrase", passphrase},
         0,
         "--- {remote}\n+++ os-release\n",
         ""},
        {"passphrase from the environment",
         {byKey + "/etc/os-release", "os-release", "--exit-code", "--ssh-key", protectedKey},
         0,
         "--- {remote}\n+++ os-release\n",
         "",
         {{"QUORVANE_SSH_PASSPHRASE", passphrase}}},
        {"classic PEM key",
         {byKey + "/etc/os-release", "os-release", "--ssh-key", "pkcs1.pem"},
         2,
         "",
         fail(byKey + "/etc/os-release") +
             "Classic PEM keys are not supported. Convert to the OpenSSH ed25519 format with: "
             "ssh-keygen -p -m RFC4716 (or generate -t ed25519).\n"},
    });
}

TEST_F(CliRemote, SftpHostKeys)
{
    const QString port = peer("QUORVANE_PEER_SSHD_PORT");
    if (port.isEmpty())
        GTEST_SKIP() << "needs the sshd peer (QUORVANE_PEER_SSHD_PORT); run scripts/test";
    const QString location = QStringLiteral("ssh://") + peer("QUORVANE_PEER_SSHD_USER") +
                             "@127.0.0.1:" + port + "/etc/os-release";
    const QString serverKey = peer("QUORVANE_PEER_SSHD_ED25519_FINGERPRINT");
    // Another Ed25519 key stands in for the one the server had before.
    const QString otherBlob =
        QString::fromLatin1(readAll(peer("QUORVANE_PEER_SSHD_CLIENT_KEY") + ".pub"))
            .section(QLatin1Char(' '), 1, 1);
    file("os-release", readAll(QStringLiteral("/etc/os-release")));
    const QStringList arguments = {location, "os-release", "--ssh-key",
                                   peer("QUORVANE_PEER_SSHD_CLIENT_KEY")};
    const QByteArray fail = "Error: failed to fetch " + location.toUtf8() + ": host key for " +
                            "127.0.0.1:" + port.toUtf8();

    knownHosts(("[127.0.0.1]:" + port + " ssh-ed25519 " + otherBlob + "\n").toUtf8());
    check({{"changed key", arguments, 2, "",
            fail + " has changed (expected " + fingerprintOfBlob(otherBlob).toUtf8() + ", got " +
                serverKey.toUtf8() + "); refusing to connect\n"}});

    knownHosts("");
    check({{"unknown host", arguments, 2, "",
            fail + " is not known (" + serverKey.toUtf8() +
                "); add it to known_hosts to connect\n"}});

    // The server's real key, but of a type this client does not verify: not a change,
    // an unknown host that the command line refuses with what it found.
    const QString ecdsaBlob = peer("QUORVANE_PEER_SSHD_ECDSA_BLOB");
    if (ecdsaBlob.isEmpty())
        GTEST_SKIP() << "needs the sshd peer's ECDSA host key (QUORVANE_PEER_SSHD_ECDSA_BLOB)";
    knownHosts(("[127.0.0.1]:" + port + " ecdsa-sha2-nistp256 " + ecdsaBlob + "\n").toUtf8());
    check({{"only another key type", arguments, 2, "",
            "Error: failed to fetch " + location.toUtf8() +
                ": known_hosts lists 127.0.0.1:" + port.toUtf8() +
                " only with key types this client cannot verify (ecdsa-sha2-nistp256); the "
                "server offered ssh-ed25519 " +
                serverKey.toUtf8() + "; add that key to known_hosts to connect\n"}});
    // With a key of a type it can verify beside it, that one decides.
    knownHosts(("[127.0.0.1]:" + port + " ecdsa-sha2-nistp256 " + ecdsaBlob +
                "\n[127.0.0.1]:" + port + " ssh-rsa " + peer("QUORVANE_PEER_SSHD_RSA_BLOB") + "\n")
                   .toUtf8());
    check({{"known by its RSA key", arguments + QStringList{"--exit-code"}, 0,
            ("--- " + location + "\n+++ os-release\n").toUtf8(), ""}});
}

TEST_F(CliRemote, FtpSides)
{
    const QString port = peer("QUORVANE_PEER_FTP_PORT");
    if (port.isEmpty())
        GTEST_SKIP() << "needs the ftp peer (QUORVANE_PEER_FTP_PORT); run scripts/test";
    const QString base = QStringLiteral("ftp://127.0.0.1:") + port;
    file("a.txt", "alpha\nbeta\n");
    file("mine.txt", "home file\n");
    const QByteArray fail = "Error: failed to fetch " + base.toUtf8();
    QList<RemoteCase> cases = {
        {"anonymous",
         {base + "/pub/a.txt", "a.txt", "--exit-code"},
         0,
         "--- {remote}\n+++ a.txt\n",
         ""},
        {"missing",
         {base + "/pub/none.txt", "a.txt"},
         2,
         "",
         fail + "/pub/none.txt: File not found (550)\n"},
        {"folder",
         {base + "/pub/", "a.txt"},
         2,
         "",
         fail + "/pub/: This path is a directory - open it with a Directory comparison.\n"},
        {"password in the location",
         {"ftp://someone:secret@127.0.0.1:" + port + "/pub/a.txt", "a.txt"},
         2,
         "",
         "Error: failed to fetch ftp://someone@127.0.0.1:" + port.toUtf8() +
             "/pub/a.txt: Login failed (530); a password in the location is not used: pass it "
             "with --ftp-password and the user with --ftp-user\n"},
    };
    const QString user = peer("QUORVANE_PEER_FTP_USER");
    const QString mine = base + peer("QUORVANE_PEER_FTP_USER_HOME") + "/mine.txt";
    if (!user.isEmpty()) {
        cases.append({"wrong password",
                      {mine, "mine.txt", "--ftp-user", user, "--ftp-password", "wrong"},
                      2,
                      "",
                      "Error: failed to fetch " + mine.toUtf8() + ": Login failed (530)\n"});
        cases.append({"password from the environment",
                      {mine, "mine.txt", "--exit-code", "--ftp-user", user},
                      0,
                      "--- {remote}\n+++ mine.txt\n",
                      "",
                      {{"QUORVANE_FTP_PASSWORD", peer("QUORVANE_PEER_FTP_PASSWORD")}}});
    }
    check(cases);
}

TEST_F(CliRemote, ObjectStoreSides)
{
    const QString endpoint = peer("QUORVANE_PEER_S3_ENDPOINT");
    if (endpoint.isEmpty())
        GTEST_SKIP() << "needs the s3 peer (QUORVANE_PEER_S3_ENDPOINT); run scripts/test";
    const QString bucket = QStringLiteral("s3://") + peer("QUORVANE_PEER_S3_BUCKET");
    file("hello.txt", "hello from s3\n");
    const QStringList keys = {"--aws-access-key", peer("QUORVANE_PEER_S3_ACCESS_KEY"),
                              "--aws-endpoint", endpoint};
    const QString secret = peer("QUORVANE_PEER_S3_SECRET_KEY");
    check({
        {"equal object",
         QStringList{bucket + "/hello.txt", "hello.txt", "--exit-code", "--aws-secret-key",
                     secret} +
             keys,
         0, "--- {remote}\n+++ hello.txt\n", ""},
        {"secret key from the environment",
         QStringList{"hello.txt", bucket + "/hello.txt", "--exit-code"} + keys,
         0,
         "--- hello.txt\n+++ {remote}\n",
         "",
         {{"QUORVANE_AWS_SECRET_KEY", secret}}},
        {"missing object",
         QStringList{bucket + "/none.txt", "hello.txt", "--aws-secret-key", secret} + keys, 2, "",
         "Error: failed to fetch " + bucket.toUtf8() + "/none.txt: Not found\n"},
        {"no credentials for a region",
         {bucket + "/hello.txt", "hello.txt", "--aws-region", "eu-west-1"},
         2,
         "",
         "Error: failed to fetch " + bucket.toUtf8() +
             "/hello.txt: No AWS credentials found in the environment or ~/.aws/credentials. Set "
             "AWS_ACCESS_KEY_ID / AWS_SECRET_ACCESS_KEY or configure a profile.\n"},
        {"Azure without an account",
         {"az://c/b.txt", "hello.txt"},
         2,
         "",
         "Error: failed to fetch az://c/b.txt: Azure Blob requires a storage account name.\n"},
    });
}

} // namespace
