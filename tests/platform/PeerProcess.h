#pragma once

#include "support/ChildProcess.h"

namespace platform::test {

// The other process of the cross-process tests: build/bin/platform_peer.
class PeerProcess : public ::test::ChildProcess {
public:
  explicit PeerProcess(std::vector<std::string> arguments,
                       const std::vector<std::string>& extraEnvironment = {})
      : ChildProcess("platform_peer", std::move(arguments), extraEnvironment) {}
};

}  // namespace platform::test
