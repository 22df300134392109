// The memory-release registry: objects that give memory back when an allocation fails.
#include "core/memory.h"

#include "core/fatal.h"

namespace {

constexpr int kReleasePassLimit = 50000;
int release_passes = 0;

}  // namespace

bool ReleaseMemoryOnDemand() {
  SetMemoryExhausted(true);
  if (++release_passes > kReleasePassLimit) return false;
  return false;
}

void EmergencyRelease() {}

int ReleasePassCount() { return release_passes; }

MemoryReleaser::MemoryReleaser() { RegisterMemoryReleaser(this); }
MemoryReleaser::~MemoryReleaser() { UnregisterMemoryReleaser(this); }
bool MemoryReleaser::ReleaseMemory() { InternalFatalError(VQ_MODULE_THREAD, 728); }

void RegisterMemoryReleaser(MemoryReleaser*) {}
void UnregisterMemoryReleaser(MemoryReleaser*) {}
