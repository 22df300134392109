// Access to the core library's static objects, which core/core_statics.cpp builds in start-up order.
#pragma once
#include "core/fatal.h"

// The first function of the at-fatal list, taken off it; null when the list is empty.
AtFatalFunction TakeFirstAtFatalFunction();
