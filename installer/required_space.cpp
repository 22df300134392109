// The disk space an installation needs: its files by whole clusters, the uninstaller and the settings' extra space.
#include "installer/required_space.h"

#include <limits>

#include "installer/payload_phases.h"
#include "installer/run_settings.h"
#include "system/directories.h"

namespace {

// Adds up the bytes an installation takes on a drive, with every sum held at the int64_t maximum
// instead of wrapping. ComputeRequiredSpace gathers the run's values and RequiredSpaceFor does the
// arithmetic.
constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

int64_t AddSaturated(int64_t sum, uint64_t more) {
  // Compares before adding, so the sum itself cannot overflow; sum must not be negative.
  if (more > uint64_t(kLargest - sum)) return kLargest;
  return sum + int64_t(more);
}

}  // namespace

int64_t RequiredSpaceFor(int64_t clusterSize, int64_t uninstallerSize, const PodVector<uint32_t>& fileSizes,
                         uint64_t extraSpace) {
  if (clusterSize <= 0) clusterSize = kDefaultClusterSize;
  int64_t sum = uninstallerSize > 0 ? uninstallerSize : 0;
  const uint32_t* sizes = fileSizes.Data() + fileSizes.FirstIndex();
  for (int i = 0; i < fileSizes.count; ++i) {
    uint64_t size = sizes[i];
    // With 4096-byte clusters, 1 byte takes 4096, 4097 bytes take 8192 and an empty file takes
    // none.
    uint64_t clusters = (size + uint64_t(clusterSize) - 1) / uint64_t(clusterSize);
    sum = AddSaturated(sum, clusters * uint64_t(clusterSize));
  }
  return AddSaturated(sum, extraSpace);
}

int64_t ComputeRequiredSpace(char driveLetter, const PodVector<uint32_t>& fileSizes) {
  const char drive[] = {driveLetter, ':', '\\', 0};
  // The -1 makes RequiredSpaceFor use the default cluster size.
  int64_t clusterSize = IsDriveLetter(driveLetter) ? GetClusterSize(drive) : -1;
  return RequiredSpaceFor(clusterSize, UninstallerSize(), fileSizes, Settings.extraSpace);
}
