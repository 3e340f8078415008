#pragma once

#include <QtGlobal>

namespace quorvane {
class RemoteFetcher;
}

// The headless command line's remote fetchers live in a module of their own,
// loaded at the first remote side: with them come the network, TLS and crypto
// libraries, whose loading and relocation a comparison of local files would
// otherwise pay on every start. The module keeps its own copies of the engine
// and remote code; the fetcher it hands out stays valid until the process ends.
extern "C" {
using QuorvaneRemoteFetcherEntry = quorvane::RemoteFetcher *(*)();
}

#define QUORVANE_REMOTE_FETCHER_SYMBOL "quorvaneRemoteFetcher"
