#include "app/core/location_secrets.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(LocationSecretsTest, RemovesPasswordsAndSignatures)
{
    const struct
    {
        QString in, out;
    } cases[] = {
        {"C:\\work\\a.txt", "C:\\work\\a.txt"},
        {"/home/u/p@ss:word.txt", "/home/u/p@ss:word.txt"},
        {"user@host:/srv/a.txt", "user@host:/srv/a.txt"},
        {"https://example.com/a.txt?x=1", "https://example.com/a.txt?x=1"},
        {"ftp://bob:hunter2@host:2121/a.txt", "ftp://bob@host:2121/a.txt"},
        {"ftps://bob:@host/a.txt", "ftps://bob@host/a.txt"},
        {"https://b.s3.amazonaws.com/k?X-Amz-Algorithm=AWS4&X-Amz-Credential=AK%2F1"
         "&X-Amz-Signature=ff&X-Amz-Security-Token=t",
         "https://b.s3.amazonaws.com/k?X-Amz-Algorithm=AWS4"},
        {"https://a.blob.core.windows.net/c/b?sv=2022&se=2030&SIG=abc%3D",
         "https://a.blob.core.windows.net/c/b?sv=2022&se=2030"},
        {"https://storage.googleapis.com/b/o?X-Goog-Signature=1&X-Goog-Credential=2",
         "https://storage.googleapis.com/b/o"},
        {"https://s3.example.com/b/o?AWSAccessKeyId=AK&Signature=zz&Expires=1",
         "https://s3.example.com/b/o?Expires=1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withoutLocationSecrets(c.in), c.out) << c.in.toStdString();
}
