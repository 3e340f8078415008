#pragma once

#include <QString>

namespace quorvane {

// A three-way merge asked for on the command line or over the local channel.
struct MergeRequest
{
    QString base;
    QString left;
    QString right;
    QString output;

    bool operator==(const MergeRequest &) const = default;
};

} // namespace quorvane
