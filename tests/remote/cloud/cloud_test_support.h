#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"
#include "tests/remote/remote_test_support.h"

#include <gtest/gtest.h>

namespace quorvane {

// The location of the kind the test expects (a default one when it parses as another).
template <typename Source> Source parsedAs(const QString &text)
{
    const std::optional<RemoteSource> parsed = parseRemoteLocation(text);
    EXPECT_TRUE(parsed && std::holds_alternative<Source>(*parsed)) << text.toStdString();
    return parsed && std::holds_alternative<Source>(*parsed) ? std::get<Source>(*parsed) : Source{};
}

// Runs an asynchronous remote call to its answer.
template <typename T> RemoteOutcome<T> awaitOutcome(const std::function<void(RemoteDone<T>)> &start)
{
    const std::optional<RemoteOutcome<T>> answer = awaitAnswer<RemoteOutcome<T>>(
        [&](std::function<void(RemoteOutcome<T>)> done) { start(std::move(done)); });
    if (!answer)
        return RemoteFetchException(RemoteFetchErrorKind::unknown, QStringLiteral("no answer"));
    return *answer;
}

template <typename T> const T &valueOf(const RemoteOutcome<T> &outcome)
{
    if (const auto *error = std::get_if<RemoteFetchException>(&outcome))
        ADD_FAILURE() << "failed: " << error->message().toStdString();
    static const T empty{};
    return std::holds_alternative<T>(outcome) ? std::get<T>(outcome) : empty;
}

// The error of an outcome that must have failed.
template <typename T> RemoteFetchException errorOf(const RemoteOutcome<T> &outcome)
{
    if (const auto *error = std::get_if<RemoteFetchException>(&outcome))
        return *error;
    ADD_FAILURE() << "succeeded where it should have failed";
    return RemoteFetchException(RemoteFetchErrorKind::unknown, QString());
}

} // namespace quorvane
