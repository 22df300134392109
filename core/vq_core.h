// The core library's chief header: text, containers, memory and the fatal path in one include.
#pragma once

#include "core/platform.h"

#include "core/array.h"
#include "core/char_classes.h"
#include "core/collection.h"
#include "core/cstring.h"
#include "core/deque.h"
#include "core/entry_points.h"
#include "core/fatal.h"
#include "core/handle.h"
#include "core/hash_table.h"
#include "core/list.h"
#include "core/memory.h"
#include "core/pod_vector.h"
#include "core/ptr_vector.h"
#include "core/random.h"
#include "core/string_buffer.h"
#include "core/string_collections.h"
