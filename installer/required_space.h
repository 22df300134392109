// The disk space an installation needs on its drive.
#pragma once
#include <cstdint>

#include "core/pod_vector.h"

// Used when the drive's cluster size cannot be read or is not positive.
constexpr int64_t kDefaultClusterSize = 4096;

// uninstallerSize, each file size rounded up to a whole number of clusters, and the extra
// space; a sum past the 64-bit range stays at its largest value.
int64_t RequiredSpaceFor(int64_t clusterSize, int64_t uninstallerSize, const PodVector<uint32_t>& fileSizes,
                         uint64_t extraSpace);
// The same for the drive of the letter, with the run's uninstaller size and the settings'
// extra space.
int64_t ComputeRequiredSpace(char driveLetter, const PodVector<uint32_t>& fileSizes);
