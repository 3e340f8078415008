#include "remote/base/location_secrets.h"
#include "remote/base/remote_scheme.h"
#include "remote/base/remote_source.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// A compact printed form of a parsed location, so one table covers every kind.
QString describe(const std::optional<RemoteSource> &source)
{
    if (!source)
        return QStringLiteral("none");
    struct Printer
    {
        QString operator()(const HttpSource &s) const
        {
            return QStringLiteral("http %1").arg(s.uri.toString());
        }
        QString operator()(const SshSource &s) const
        {
            return QStringLiteral("ssh user=%1 host=%2 path=%3 port=%4")
                .arg(s.user, s.host, s.path)
                .arg(s.port);
        }
        QString operator()(const S3Source &s) const
        {
            return QStringLiteral("s3 bucket=%1 key=%2").arg(s.bucket, s.key);
        }
        QString operator()(const AzureBlobSource &s) const
        {
            return QStringLiteral("az container=%1 blob=%2").arg(s.container, s.blob);
        }
        QString operator()(const GcsSource &s) const
        {
            return QStringLiteral("gs bucket=%1 object=%2").arg(s.bucket, s.object);
        }
        QString operator()(const FtpSource &s) const
        {
            return QStringLiteral("ftp%1 user=%2 host=%3 path=%4 port=%5")
                .arg(s.secure ? QStringLiteral("s") : QString(), s.user, s.host, s.path)
                .arg(s.port);
        }
    };
    return std::visit(Printer{}, *source);
}

struct ParseCase
{
    const char *text;
    const char *parsed;
    const char *key; // "" when none
};

} // namespace

TEST(RemoteLocationParser, ParsesEveryFormAndRejectsBrokenOnes)
{
    const ParseCase cases[] = {
        {"  HTTPS://Host/a.txt  ", "http https://host/a.txt", "https://host"},
        {"https://host:443/a", "http https://host:443/a", "https://host"},
        {"https://host:8443/a", "http https://host:8443/a", "https://host:8443"},
        {"http://host:80/x?q=1", "http http://host:80/x?q=1", "http://host"},
        {"http://", "none", ""},
        {"https:///x", "none", ""},
        {"scp://deploy@host:2222/srv/a.txt", "ssh user=deploy host=host path=/srv/a.txt port=2222",
         "deploy@host:2222"},
        {"scp://deploy@host", "ssh user=deploy host=host path=/ port=22", "deploy@host"},
        {"scp://host/a", "none", ""},
        {"scp://deploy@host:abc/a", "ssh user=deploy host=host path=/a port=22", "deploy@host"},
        {"ssh://deploy@host:2222/srv/a.txt", "ssh user=deploy host=host path=/srv/a.txt port=2222",
         "deploy@host:2222"},
        {"scp://deploy@[fe80::1]:2200/x", "ssh user=deploy host=fe80::1 path=/x port=2200",
         "deploy@fe80::1:2200"},
        {"deploy@host:notes.txt", "ssh user=deploy host=host path=notes.txt port=22",
         "deploy@host"},
        {"deploy@host:", "ssh user=deploy host=host path=/ port=22", "deploy@host"},
        {"deploy@[fe80::1]:/etc/hosts", "ssh user=deploy host=fe80::1 path=/etc/hosts port=22",
         "deploy@fe80::1"},
        {"deploy@[fe80::1%eth0]:/x", "none", ""},
        {"deploy@host:2222/x", "ssh user=deploy host=host path=2222/x port=22", "deploy@host"},
        {"me@D:\\x", "ssh user=me host=D path=\\x port=22", "me@D"},
        {"D:\\data\\a.txt", "none", ""},
        {"\\\\server\\share\\a.txt", "none", ""},
        {"/home/user/a.txt", "none", ""},
        {"", "none", ""},
        // A password in the user part is dropped, never part of the key.
        {"deploy:hunter2@host:/etc/x", "ssh user=deploy host=host path=/etc/x port=22",
         "deploy@host"},
        {"scp://deploy:hunter2@host/x", "ssh user=deploy host=host path=/x port=22", "deploy@host"},
        {"ftp://ops:hunter2@host/x", "ftp user=ops host=host path=/x port=21", "ops@host"},
        {"s3://bucket", "s3 bucket=bucket key=", "s3://bucket"},
        {"s3://bucket/dir/", "s3 bucket=bucket key=dir/", "s3://bucket"},
        {"s3://bucket/dir/a.txt", "s3 bucket=bucket key=dir/a.txt", "s3://bucket"},
        {"s3:///a", "none", ""},
        {"s3://", "none", ""},
        {"az://box/a/b.txt", "az container=box blob=a/b.txt", "az://box"},
        {"gs://b", "gs bucket=b object=", "gs://b"},
        {"ftp://host", "ftp user=anonymous host=host path=/ port=21", "anonymous@host"},
        {"ftps://ops@host/x.txt", "ftps user=ops host=host path=/x.txt port=990", "ops@host"},
        {"ftps://ops@host:21/x", "ftps user=ops host=host path=/x port=21", "ops@host:21"},
        {"ftp://@host/x", "ftp user=anonymous host=host path=/x port=21", "anonymous@host"},
        {"ftp://[::1]:2121/pub/", "ftp user=anonymous host=::1 path=/pub/ port=2121",
         "anonymous@::1:2121"},
        {"ftp://u@/x", "none", ""},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<RemoteSource> source = parseRemoteLocation(QString::fromUtf8(c.text));
        EXPECT_EQ(describe(source).toStdString(), c.parsed);
        if (source) {
            EXPECT_EQ(credentialKey(*source).toStdString(), c.key);
            EXPECT_EQ(locationOf(*source), QString::fromUtf8(c.text).trimmed());
        }
    }
}

TEST(RemoteLocationParser, RemoteTestAcceptsTextsTheParserRejects)
{
    for (const char *text : {"http://", "https:///x", "s3://", "scp://host/a"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(isRemoteLocation(QString::fromUtf8(text)));
        EXPECT_FALSE(parseRemoteLocation(QString::fromUtf8(text)));
    }
    EXPECT_TRUE(isRemoteLocation(QStringLiteral("ssh://u@h/x")));
    EXPECT_FALSE(isRemoteLocation(QStringLiteral("D:\\data\\a.txt")));
}

TEST(RemoteLocationParser, SshOnPort22AndFtpOnItsDefaultShareTheKey)
{
    const auto ssh = parseRemoteLocation(QStringLiteral("scp://deploy@host/a"));
    const auto ftp = parseRemoteLocation(QStringLiteral("ftp://deploy@host/a"));
    const auto ftps = parseRemoteLocation(QStringLiteral("ftps://deploy@host/a"));
    ASSERT_TRUE(ssh && ftp && ftps);
    EXPECT_EQ(credentialKey(*ssh), credentialKey(*ftp));
    EXPECT_EQ(credentialKey(*ftp), credentialKey(*ftps));
}

TEST(RemoteLocationParser, ChildLocationsParseBackToTheSameFolder)
{
    struct ChildCase
    {
        const char *parent;
        const char *name;
        bool isDirectory;
        const char *child;
        const char *parsedChild;
    };
    const ChildCase cases[] = {
        {"s3://b/logs", "2024", true, "s3://b/logs/2024/", "s3 bucket=b key=logs/2024/"},
        {"s3://b", "a.txt", false, "s3://b/a.txt", "s3 bucket=b key=a.txt"},
        {"s3://b/logs/", "x", false, "s3://b/logs/x", "s3 bucket=b key=logs/x"},
        {"ftp://host/pub", "a.txt", false, "ftp://anonymous@host/pub/a.txt",
         "ftp user=anonymous host=host path=/pub/a.txt port=21"},
        {"ftps://ops@host:2121/", "d", true, "ftps://ops@host:2121/d/",
         "ftps user=ops host=host path=/d/ port=2121"},
        {"ftp://[::1]:2121/pub/", "a", false, "ftp://anonymous@[::1]:2121/pub/a",
         "ftp user=anonymous host=::1 path=/pub/a port=2121"},
        {"scp://deploy@host:2222/srv", "x", false, "scp://deploy@host:2222/srv/x",
         "ssh user=deploy host=host path=/srv/x port=2222"},
        {"scp://deploy@host/srv/", "d", true, "scp://deploy@host/srv/d",
         "ssh user=deploy host=host path=/srv/d port=22"},
        {"deploy@[fe80::1]:/etc", "hosts", false, "scp://deploy@[fe80::1]/etc/hosts",
         "ssh user=deploy host=fe80::1 path=/etc/hosts port=22"},
        {"scp://deploy@[fe80::1]:2200/", "x", false, "scp://deploy@[fe80::1]:2200/x",
         "ssh user=deploy host=fe80::1 path=/x port=2200"},
        // A relative folder keeps its form, so the child stays relative.
        {"deploy@host:notes", "a.txt", false, "deploy@host:notes/a.txt",
         "ssh user=deploy host=host path=notes/a.txt port=22"},
    };
    for (const ChildCase &c : cases) {
        SCOPED_TRACE(c.parent);
        const auto parent = parseRemoteLocation(QString::fromUtf8(c.parent));
        ASSERT_TRUE(parent);
        const std::optional<QString> child =
            childLocation(*parent, QString::fromUtf8(c.name), c.isDirectory);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->toStdString(), c.child);
        EXPECT_EQ(describe(parseRemoteLocation(*child)).toStdString(), c.parsedChild);
    }
    for (const char *text : {"https://h/a", "az://c/b", "gs://b/o"}) {
        const auto source = parseRemoteLocation(QString::fromUtf8(text));
        ASSERT_TRUE(source);
        EXPECT_FALSE(childLocation(*source, QStringLiteral("x"), false));
    }
}

TEST(RemoteLocationParser, DirectoryPathsOfObjectStoresAndFtp)
{
    const std::pair<const char *, bool> cases[] = {
        {"s3://bucket", true},        {"s3://bucket/dir/", true}, {"s3://bucket/dir/a.txt", false},
        {"ftp://host", true},         {"ftp://host/pub/", true},  {"ftp://host/pub/a.txt", false},
        {"https://host/dir/", false}, {"scp://u@h/dir/", false},  {"gs://b", false},
    };
    for (const auto &[text, directory] : cases) {
        SCOPED_TRACE(text);
        const auto source = parseRemoteLocation(QString::fromUtf8(text));
        ASSERT_TRUE(source);
        EXPECT_EQ(isDirectoryPath(*source), directory);
    }
}

TEST(RemoteLocationSecrets, ScpStylePasswordIsRemoved)
{
    EXPECT_EQ(withoutLocationSecrets(QStringLiteral("deploy:hunter2@host:/srv/a.txt")),
              QStringLiteral("deploy@host:/srv/a.txt"));
    EXPECT_EQ(withoutLocationSecrets(QStringLiteral("  deploy:hunter2@host:notes")),
              QStringLiteral("  deploy@host:notes"));
    EXPECT_EQ(withoutLocationSecrets(QStringLiteral("deploy@host:/srv/a.txt")),
              QStringLiteral("deploy@host:/srv/a.txt"));
}
