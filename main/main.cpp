#include "app/core/headless_command.h"
#include "app/core/launch_options.h"
#include "app/core/private_temporaries.h"
#include "app/core/remote_fetch_cli.h"
#include "engine/app_log.h"
#include "frontends/registration/built_in_front_ends.h"
#include "main/remote_cli_entry.h"
#include "main/windowed_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

namespace {

// The remote fetchers, from their module once a side is remote.
class LazyRemoteFetcher final : public quorvane::RemoteFetcher
{
public:
    explicit LazyRemoteFetcher(const QString &modulePath)
        : m_module(modulePath)
    {
    }

    quorvane::RemoteFetchedFile fetch(const quorvane::RemoteSource &source,
                                      const quorvane::RemoteCredential &credential) override
    {
        quorvane::RemoteFetcher *fetcher = loaded();
        if (!fetcher)
            throw quorvane::RemoteFetchFailure(QStringLiteral("cannot load the remote fetchers: ") +
                                               m_module.errorString());
        return fetcher->fetch(source, credential);
    }

private:
    quorvane::RemoteFetcher *loaded() const
    {
        if (!m_tried) {
            m_tried = true;
            if (const auto entry = reinterpret_cast<QuorvaneRemoteFetcherEntry>(
                    m_module.resolve(QUORVANE_REMOTE_FETCHER_SYMBOL)))
                m_fetcher = entry();
        }
        return m_fetcher;
    }

    // The module stays loaded until the process ends.
    mutable QLibrary m_module;
    mutable bool m_tried = false;
    mutable quorvane::RemoteFetcher *m_fetcher = nullptr;
};

int runHeadless(int &argc, char **argv)
{
#ifdef Q_OS_WIN
    // The unified output is a patch: its line ends must pass unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
#ifdef __GLIBC__
    // A run allocates its lines and rows in one burst and never gives memory
    // back: growing the heap in large steps saves most of the system calls and
    // page-table work of growing it page group by page group.
    mallopt(M_TOP_PAD, 32 << 20);
#endif
    quorvane::registerBuiltInFrontEnds();
    // No display, no window, no port file: a core application only, on Qt's
    // own event dispatcher. Starting glib's costs about a tenth of a short run
    // and buys nothing here. The variable is read once, by the constructor, and
    // is gone again before anything could hand it on to a child process.
    const bool hadNoGlib = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!hadNoGlib)
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    if (!hadNoGlib)
        qunsetenv("QT_NO_GLIB");
    quorvane::configureLogging(true);
    quorvane::removePrivateTemporariesOnSignals();
    quorvane::removeStalePrivateTemporaries(QDir::tempPath());
    LazyRemoteFetcher fetcher(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/quorvane_remote_cli"));
    const int code =
        quorvane::runHeadlessCommand(quorvane::headlessArgumentsOf(argc, argv), fetcher);
    // Nothing is left to clean up: the temporary copies are gone and the
    // output is flushed, so the process ends without tearing down Qt.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// The windowed module sits beside the executable.
QString windowedModulePath(int &argc, char **argv)
{
    const QCoreApplication probe(argc, argv);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane_windowed");
}

int runWindowed(int &argc, char **argv)
{
    QLibrary module(windowedModulePath(argc, argv));
    const auto entry =
        reinterpret_cast<QuorvaneWindowedMain>(module.resolve(QUORVANE_WINDOWED_MAIN_SYMBOL));
    if (!entry) {
        std::fprintf(stderr, "quorvane: cannot load the windowed program: %s\n",
                     module.errorString().toLocal8Bit().constData());
        return 1;
    }
    // The module stays loaded until the process ends.
    return entry(&argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    if (quorvane::commandLineArguments(argc, argv).contains(QStringLiteral("--headless")))
        return runHeadless(argc, argv);
    return runWindowed(argc, argv);
}
