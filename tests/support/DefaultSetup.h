#pragma once

// The default decommutator setup, on the heap: the record is 262,368 bytes.

#include <memory>

#include "setup/DecomSetupRecord.h"

namespace test {

inline std::unique_ptr<setup::DecomSetupRecord> DefaultDecomSetup() {
    auto record = std::make_unique<setup::DecomSetupRecord>();
    setup::SetDecomSetupDefaults(*record);
    return record;
}

}  // namespace test
