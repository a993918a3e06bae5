// Batch: reading one upload's body (docs/analytics.md, "Wire format") into events, refusing what is not one.
#pragma once

#include "apps/twirlo-collector/CollectorStore.h"

#include <optional>
#include <string>
#include <vector>

namespace Twirlo::Collector {

/// The events of `body`; nullopt with `problem` set when it is not a well-formed batch.
std::optional<std::vector<StoredEvent>> ParseBatch(const std::string& body, std::string& problem);

/// True when `given` equals `expected`, in time that does not depend on where they differ.
bool KeysMatch(const std::string& given, const std::string& expected);

} // namespace Twirlo::Collector
