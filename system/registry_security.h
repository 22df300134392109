// The Everyone descriptor that a registry key creation passes when a caller asks for it.
#pragma once
#include "core/platform.h"

// A security descriptor whose DACL has one access-allowed entry for Everyone with every
// access right. Built on construction; Attributes() is null when a step failed.
class EveryoneKeySecurity {
public:
  EveryoneKeySecurity();
  ~EveryoneKeySecurity();
  EveryoneKeySecurity(const EveryoneKeySecurity&) = delete;
  EveryoneKeySecurity& operator=(const EveryoneKeySecurity&) = delete;

  SECURITY_ATTRIBUTES* Attributes() { return built_ ? &attributes_ : nullptr; }

private:
  PSID everyone_ = nullptr;
  void* acl_ = nullptr;
  SECURITY_DESCRIPTOR descriptor_ = {};
  SECURITY_ATTRIBUTES attributes_ = {};
  bool built_ = false;
};
