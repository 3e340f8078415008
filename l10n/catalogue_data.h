#pragma once

// The generated text tables, for app_localizations.cpp only.

#include "l10n/message_id.h"

namespace quorvane::catalogue {

inline constexpr int kLanguageCount = 7;

enum class ParamType : unsigned char { text, integer, compactInteger };

struct ParamSpec
{
    const char *name;
    ParamType type;
};

struct MessageSpec
{
    const char *key;
    const ParamSpec *params;
    int paramCount;
};

// A second name for a message, under which some screens know it.
struct AliasSpec
{
    const char *name;
    MessageId target;
};

extern const MessageSpec kMessages[kMessageCount];
extern const AliasSpec kAliases[];
extern const int kAliasCount;
// Indexed by language in the order of supportedLocales(), then by MessageId.
extern const char16_t *const kTexts[kLanguageCount][kMessageCount];

} // namespace quorvane::catalogue
