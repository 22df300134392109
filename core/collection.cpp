// The element-type-independent part of every container: the index report and the unsupported-operation report.
#include "core/collection.h"

#include "core/fatal.h"

CollectionBase::~CollectionBase() = default;

void CollectionBase::ReportBadIndex(const char* typeName, int index, int count) {
  FatalErrorF("Vector<%s>[%d]\r\nmax_index = %d", typeName, index, count - 1);
}

void CollectionBase::Unsupported(int line) {
  InternalFatalError(VQ_MODULE_CORE, line);
}
