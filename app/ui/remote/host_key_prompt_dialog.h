#pragma once

#include "remote/ssh/known_hosts.h"

#include <QPointer>

class QWidget;

namespace quorvane {

class OverlayDialog;

// Asks whether to trust, for this run only, a host that known_hosts does not list:
// host and port, the key type and its SHA-256 fingerprint, "Trust for this session"
// and "Cancel". A dismissal is a cancel.
OverlayDialog *showHostKeyPrompt(QWidget *context, const HostKeyPromptRequest &request);
HostKeyDecision hostKeyDecisionFromResult(int result);

// A prompt for connection workers: called on any thread, it opens the dialog over
// the context's window on that window's thread and waits for the answer. With the
// context gone, the answer is cancel.
HostKeyPrompt hostKeyPromptOver(QWidget *context);

} // namespace quorvane
