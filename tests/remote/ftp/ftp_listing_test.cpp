/*
 * Checks the FTP listing parsers on literal server text: the machine format of MLSD, the Unix
 * format of LIST, and the time stamps that MLSD facts carry. Expected entries hold name, folder
 * flag, size and time, compared in the order of the lines.
 */
#include "remote/ftp/ftp_listing.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

TEST(FtpListing, ParsesMachineListings)
{
    // As a real server sends it, with upper-case facts from another.
    const QString text = QStringLiteral(
        "modify=20241201100000;perm=flcdmpe;type=cdir;unique=803U1;UNIX.group=0; .\r\n"
        "modify=20241201100000;perm=flcdmpe;type=pdir;unique=803U2; ..\r\n"
        "modify=20240305060708;perm=adfr;size=11;type=file;unique=803U3; a.txt\r\n"
        "modify=20241201100000;perm=flcdmpe;size=4096;type=dir;unique=803U4; sub\r\n"
        "Type=DIR;Modify=2024; UPPER\r\n"
        "size=11;type=file; two  spaces.txt  \r\n"
        "size=x;type=file;size=7; later wins\r\n"
        "type=OS.unix=slink:/a.txt; link\r\n"
        "nospace\r\n"
        "type=file; \r\n");
    // Ten lines give six entries: the folder itself, its parent, the line without a blank and the
    // one with an empty name drop out. The name starts after the first blank, so blanks inside it
    // stay, while those at its end go. Fact names match in either case. Of two sizes the later
    // counts, here 7 after an unreadable x. A folder's size of 4096 is ignored, and "2024" is too
    // short for a time.
    const QList<FtpListEntry> expected = {
        {"a.txt", false, 11, utc(2024, 3, 5, 6, 7, 8)},
        {"sub", true, std::nullopt, utc(2024, 12, 1, 10, 0, 0)},
        {"UPPER", true, std::nullopt, std::nullopt},
        {"two  spaces.txt", false, 11, std::nullopt},
        {"later wins", false, 7, std::nullopt},
        {"link", false, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(parseMlsdListing(text), expected);
}

TEST(FtpListing, ParsesUnixListings)
{
    const QString text =
        QStringLiteral("total 8\n"
                       "drwxr-xr-x    2 0        0            4096 Dec 19 14:33 .\n"
                       "-rw-r--r--    1 0        0              11 Mar 05  2024 a.txt\n"
                       "drwxr-xr-x    2 0        0            4096 Dec 19 14:33 empty   dir\n"
                       "lrwxrwxrwx    1 0        0               5 Dec 19 14:33 link -> a.txt\n"
                       "-rw-r--r--    1 0        0              11 Dec 19 14:33 two  spaces.txt\r\n"
                       "crw-rw-rw-    1 0        0          1,   3 Dec 19 14:33 null\n"
                       "-rw-r--r--    1 0        0             big Dec 19 14:33 odd size\n"
                       "-rw-r--r-- short line\n");
    // Nine lines give five entries: the total, ".", the character device and the short line drop
    // out. Columns are split at runs of blanks, so "two  spaces.txt" comes back with a single
    // blank. A link loses its " -> a.txt" and is no folder. No time is taken from this format,
    // even where the line has a year.
    const QList<FtpListEntry> expected = {
        {"a.txt", false, 11, std::nullopt},
        {"empty dir", true, std::nullopt, std::nullopt},
        {"link", false, 5, std::nullopt},
        {"two spaces.txt", false, 11, std::nullopt},
        {"odd size", false, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(parseUnixListing(text), expected);
}

TEST(FtpListing, ReadsTimestamps)
{
    // The fraction of a second is accepted and dropped.
    EXPECT_EQ(parseFtpTimestamp(QStringLiteral("20240305060708.123")), utc(2024, 3, 5, 6, 7, 8));
    // In turn: 13 digits instead of 14, a letter in the last place, a form with separators, and no
    // text.
    for (const char *bad : {"2024030506070", "2024030506070x", "2024-3-5 06:07:08", ""})
        EXPECT_FALSE(parseFtpTimestamp(QString::fromLatin1(bad))) << bad;
}

} // namespace
} // namespace quorvane
