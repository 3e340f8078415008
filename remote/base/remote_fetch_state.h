#pragma once

#include "remote/base/remote_fetch.h"

#include <QString>
#include <optional>

namespace quorvane {

enum class RemoteFetchPhase { idle, fetching, success, error };
enum class RemoteContentKind { text, binary };

// The fetch state of one remote side.
struct RemoteFetchState
{
    RemoteFetchPhase phase = RemoteFetchPhase::idle;
    double progress = 0;
    std::optional<RemoteFetchErrorKind> errorKind;
    // The error's text; on a success, what went wrong beside the fetch (a credential
    // or trusted host the device store refused).
    QString errorMessage;
    std::optional<int> httpStatus;
    std::optional<RemoteContentKind> contentKind;
    QString contentType;

    // The state of a side the manager knows nothing about.
    static RemoteFetchState idleState() { return {}; }
};

} // namespace quorvane
