#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_source.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace quorvane {

// The certificate a server presented that was not trusted, so that the user can
// see what "allow self-signed" would trust.
struct PresentedCertificate
{
    QString sha256; // lower-case hexadecimal SHA-256 of the DER form
    QString subject;
    QString issuer;
    std::optional<QDateTime> validFrom;
    std::optional<QDateTime> validUntil;
    friend bool operator==(const PresentedCertificate &, const PresentedCertificate &) = default;
};

// What a credential prompt is asked.
struct CredentialPromptRequest
{
    RemoteSource source;
    // The credential given before in this fetch was refused.
    bool isRetry = false;
    // After an untrusted certificate: the one the server presented.
    std::optional<PresentedCertificate> certificate;
    // The certificate was refused because it does not match the host's pin.
    bool pinMismatch = false;
};

// The user's answer; none when the prompt was cancelled.
using PromptAnswer = std::function<void(std::optional<CredentialPromptResult>)>;
// Asks for a credential and answers once, later, on the event loop.
using CredentialPrompt = std::function<void(const CredentialPromptRequest &, PromptAnswer)>;

} // namespace quorvane
