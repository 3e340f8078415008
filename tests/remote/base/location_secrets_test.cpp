#include "remote/base/location_secrets.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(LocationSecretsTest, RemovesPasswordsAndCredentialParameters)
{
    const struct
    {
        QString in, out;
    } cases[] = {
        // Local paths and locations without secrets stay as they are.
        {"C:\\work\\a.txt", "C:\\work\\a.txt"},
        {"C:\\work\\me:x@y.txt", "C:\\work\\me:x@y.txt"},
        {"/home/u/p@ss:word.txt", "/home/u/p@ss:word.txt"},
        {"/tmp/what?token=1", "/tmp/what?token=1"},
        {"user@host:/srv/a.txt", "user@host:/srv/a.txt"},
        {"https://example.com/a.txt?x=1#top", "https://example.com/a.txt?x=1#top"},
        {"https://example.com/a b.txt?tokens=1&x", "https://example.com/a b.txt?tokens=1&x"},
        // Passwords of the user part.
        {"ftp://bob:hunter2@host:2121/a.txt", "ftp://bob@host:2121/a.txt"},
        {"ftps://bob:@host/a.txt", "ftps://bob@host/a.txt"},
        {"sftp://bob:p@ss#1@host/a.txt", "sftp://bob@host/a.txt"},
        {"bob:hunter2@host:/srv/a.txt", "bob@host:/srv/a.txt"},
        {" \tbob:a:b@host:x", " \tbob@host:x"},
        {"  svn+ssh.2://bob:pw@host/x", "  svn+ssh.2://bob@host/x"},
        // Neither form: no user before the ":", no ":" after the host, white
        // space or a slash in a part, a scheme that begins with a digit.
        {":pw@host:x", ":pw@host:x"},
        {"bob:pw@host", "bob:pw@host"},
        {"bob:pw@:x", "bob:pw@:x"},
        {"bo b:pw@host:x", "bo b:pw@host:x"},
        {"bob:pw@ho/st:x", "bob:pw@ho/st:x"},
        {"2ftp://bob:pw@host/x", "2ftp://bob:pw@host/x"},
        // Locations that do not parse as URLs.
        {"ftp://bob:hunter2@host:99999/a.txt", "ftp://bob@host:99999/a.txt"},
        {"https://bob:hunter2@[::1/a.txt?token=t", "https://bob@[::1/a.txt"},
        // Credential parameters, in any case, separated by "&" or ";".
        {"https://b.s3.amazonaws.com/k?X-Amz-Algorithm=AWS4&X-Amz-Credential=AK%2F1"
         "&X-Amz-Signature=ff&X-Amz-Security-Token=t",
         "https://b.s3.amazonaws.com/k?X-Amz-Algorithm=AWS4"},
        {"https://a.blob.core.windows.net/c/b?sv=2022&se=2030&SIG=abc%3D",
         "https://a.blob.core.windows.net/c/b?sv=2022&se=2030"},
        {"https://storage.googleapis.com/b/o?X-Goog-Signature=1&X-Goog-Credential=2",
         "https://storage.googleapis.com/b/o"},
        {"https://s3.example.com/b/o?AWSAccessKeyId=AK&Signature=zz&Expires=1",
         "https://s3.example.com/b/o?Expires=1"},
        {"https://h/a?x=1;Access_Token=t;y=2", "https://h/a?x=1;y=2"},
        {"https://h/a?token=1&api_key=2&private_token=3&code=4&%74oken=5&keep", "https://h/a?keep"},
        {"https://gitlab.example/raw?private_token=abc#L10", "https://gitlab.example/raw#L10"},
        // Fragments.
        {"https://h/cb#access_token=t&token_type=bearer", "https://h/cb#token_type=bearer"},
        {"https://h/app#/cb?code=1&state=s", "https://h/app#/cb?state=s"},
        {"https://h/app#/cb?code=1", "https://h/app#/cb"},
        {"https://h/cb#access_token=t", "https://h/cb"},
        // All at once, without a path.
        {"https://u:pw@h?sig=1#token=2", "https://u@h"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withoutLocationSecrets(c.in), c.out) << c.in.toStdString();
}
