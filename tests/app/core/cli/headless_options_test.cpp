/*
 * Feeds short argument lists to a parser built from the headless option table and checks what
 * comes out: positionals, flags, single values, repeatable values, error kinds with their
 * messages, and the help text. Tests that don't involve the environment go through one small
 * helper; the environment test builds its own parser, because it passes a made-up process
 * environment as a second argument.
 */
#include "app/core/headless_command.h"
#include "app/core/headless_options.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

CliArguments parse(const QStringList &arguments)
{
    return CliOptionParser(headlessOptionTable()).parse(arguments);
}

TEST(HeadlessOptions, OptionsAnywhereAndPositionalInOrder)
{
    // "-f" takes the next argument, so "json" becomes the format and not a positional;
    // "--algo=myers" carries its value in the same argument. That leaves compare, a and b, in the
    // order given.
    const CliArguments args =
        parse({"--headless", "compare", "-f", "json", "a", "--ignore-case", "--algo=myers", "b"});
    EXPECT_EQ(args.positional(), (QStringList{"compare", "a", "b"}));
    EXPECT_TRUE(args.flag("ignore-case"));
    EXPECT_TRUE(args.flag("headless"));
    EXPECT_FALSE(args.flag("exit-code"));
    EXPECT_EQ(args.value("format"), QStringLiteral("json"));
    EXPECT_EQ(args.value("algo"), QStringLiteral("myers"));
    EXPECT_EQ(parse({}).value("format"), QStringLiteral("unified")); // the default
    EXPECT_EQ(parse({"-fsummary"}).value("format"), QStringLiteral("summary"));
    // Everything after "--" is positional, even if it looks like an option.
    EXPECT_EQ(parse({"--", "--help"}).positional(), QStringList{"--help"});
}

TEST(HeadlessOptions, RepeatableValuesSplitAtCommas)
{
    // The first value splits at its comma into "X-Key: a" and "b", and the second use of the
    // option adds "Y: c" behind them.
    const CliArguments args = parse({"--auth-header", "X-Key: a,b", "--auth-header=Y: c"});
    EXPECT_EQ(args.values("auth-header"), (QStringList{"X-Key: a", "b", "Y: c"}));
}

TEST(HeadlessOptions, SecretsMayComeFromTheEnvironment)
{
    QProcessEnvironment env;
    const QStringList secrets = {"ssh-password", "ssh-passphrase", "aws-secret-key", "azure-key",
                                 "azure-sas",    "gcs-token",      "ftp-password"};
    // Variable names derive from option names: ssh-password is read from QUORVANE_SSH_PASSWORD.
    for (const QString &name : secrets)
        env.insert("QUORVANE_" + name.toUpper().replace('-', '_'), "env " + name);
    env.insert("QUORVANE_AUTH_HEADER", "A: 1,B: 2");
    env.insert("QUORVANE_SSH_KEY", "/not/a/secret"); // only the secrets are read
    const CliOptionParser parser(headlessOptionTable());

    const CliArguments fromEnv = parser.parse({"compare", "a", "b"}, env);
    for (const QString &name : secrets)
        EXPECT_EQ(fromEnv.value(name), "env " + name) << name.toStdString();
    EXPECT_EQ(fromEnv.values("auth-header"), (QStringList{"A: 1", "B: 2"}));
    EXPECT_EQ(fromEnv.value("ssh-key"), std::nullopt);

    // A given option wins, even an empty one; an empty variable counts as unset.
    const CliArguments given =
        parser.parse({"--ssh-password", "typed", "--gcs-token=", "--auth-header", "C: 3"}, env);
    EXPECT_EQ(given.value("ssh-password"), QStringLiteral("typed"));
    // An empty QString still differs from nullopt here, so this proves the option counts as given
    // and the variable was not used.
    EXPECT_EQ(given.value("gcs-token"), QString());
    // Given values replace those of the variable; the two lists are not joined.
    EXPECT_EQ(given.values("auth-header"), QStringList{"C: 3"});
    env.insert("QUORVANE_FTP_PASSWORD", "");
    EXPECT_EQ(parser.parse({}, env).value("ftp-password"), std::nullopt);
}

TEST(HeadlessOptions, ParseErrors)
{
    struct Case
    {
        QStringList arguments;
        CliParseErrorKind kind;
        const char *message;
    };
    const std::vector<Case> cases = {
        {{"--nope"}, CliParseErrorKind::unknownOption, "Unknown option \"--nope\"."},
        {{"-x"}, CliParseErrorKind::unknownOption, "Unknown option \"-x\"."},
        {{"--format"}, CliParseErrorKind::missingValue, "Option \"--format\" needs a value."},
        {{"--help=yes"}, CliParseErrorKind::unexpectedValue, "Option \"--help\" takes no value."},
        {{"--format", "xml"},
         CliParseErrorKind::notAllowed,
         "\"xml\" is not an allowed value for option \"--format\" (allowed: unified, json, "
         "summary)."},
    };
    for (const Case &c : cases) {
        // Reaching ADD_FAILURE means parse() returned without throwing; the expected message then
        // tells which case it was.
        try {
            parse(c.arguments);
            ADD_FAILURE() << c.message;
        } catch (const CliParseError &error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(HeadlessOptions, UsageListsOptionsWithValuesAndMarksDefaults)
{
    const QString usage = CliOptionParser(headlessOptionTable()).usage();
    // The parser accepts --headless, but the help text leaves it out.
    EXPECT_FALSE(usage.contains("headless"));
    EXPECT_TRUE(usage.startsWith("  -h, --help                          Print this help message.\n"
                                 "      --exit-code                     Exit 0 = identical"));
    // The star takes the column just before the name, so unmarked names such as myers are indented
    // one space more and still line up.
    EXPECT_TRUE(usage.contains("                                        *histogram  Histogram "
                               "diff (default).\n"));
    EXPECT_TRUE(
        usage.contains("                                         myers      Myers O(ND).\n"));
    // A help text with its own line break continues in the help column.
    EXPECT_TRUE(usage.contains("paths, e.g.\n                                      --auth-header"));
}

} // namespace
