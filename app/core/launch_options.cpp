/*
 * Turns the raw command line into what the start needs, in three steps: a list of strings, an
 * optional merge request, and the launch description. The merge request has to be parsed first,
 * because its presence decides whether plain arguments are read as paths at all. Paths from both
 * routes go through the same conversion to absolute form.
 */
#include "app/core/launch_options.h"

#include "app/core/shell_request_channel.h"

#include <QFileInfo>
#include <cstdio>

namespace quorvane {

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    // Index 0 is the program name, so an argc of 0 or 1 gives an empty list.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::optional<QString> mergeArgumentValue(const QStringList &arguments, const QString &name)
{
    const QString prefix = name + QLatin1Char('=');
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // For "--base", the argument "--base=a.txt" gives "a.txt", while "--base=" gives an empty
        // string, which still counts as present.
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
        // A bare name needs an argument after it; as the last argument it matches nothing and the
        // result is none.
        if (argument == name && i + 1 < arguments.size())
            return arguments.at(i + 1);
    }
    return std::nullopt;
}

std::optional<MergeRequest> parseMergeArguments(const QStringList &arguments)
{
    const auto base = mergeArgumentValue(arguments, QStringLiteral("--base"));
    const auto left = mergeArgumentValue(arguments, QStringLiteral("--left"));
    const auto right = mergeArgumentValue(arguments, QStringLiteral("--right"));
    const auto output = mergeArgumentValue(arguments, QStringLiteral("--output"));
    if (!base || !left || !right || !output) {
        std::fputs("quorvane --merge requires --base, --left, --right, and --output\n", stderr);
        std::fflush(stderr);
        return std::nullopt;
    }
    return MergeRequest{absoluteRequestPath(*base), absoluteRequestPath(*left),
                        absoluteRequestPath(*right), absoluteRequestPath(*output)};
}

AppLaunch launchOptionsFromArguments(const QStringList &arguments,
                                     const std::optional<MergeRequest> &mergeRequest)
{
    AppLaunch launch;
    launch.identicalPopup = arguments.contains(QStringLiteral("--identical-popup"));
    launch.mergeMode = mergeRequest.has_value();
    launch.merge = mergeRequest;
    if (!mergeRequest) {
        for (const QString &argument : arguments) {
            // Further paths are ignored: "--identical-popup a b c" keeps a and b.
            if (launch.paths.size() == 2)
                break;
            // Absolute, so the tab, the recent list, the autosave and a running
            // instance with another working folder all find the file named.
            if (!argument.startsWith(QLatin1Char('-')))
                launch.paths << absoluteRequestPath(argument);
        }
    }
    // The first path alone decides the type. One that does not exist is no directory and so counts
    // as a file; without paths the type keeps its default.
    if (!launch.paths.isEmpty())
        launch.type = QFileInfo(launch.paths.first()).isDir() ? ComparisonType::directory
                                                              : ComparisonType::file;
    return launch;
}

} // namespace quorvane
