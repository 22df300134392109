// The catch-all guard around calls into outside code (shell, COM, setup and registration code).
#pragma once
#include <cstdint>
#include <type_traits>

// The code a guard reports for a C++ exception (the code Windows' own C++ runtime raises).
constexpr uint32_t kCppExceptionCode = 0xE06D7363;

// Runs call(context) and gives true when it returned normally. A structured exception
// (an access violation, RaiseException) or a C++ exception that leaves the call is
// caught: false, with its exception code in *faultCode when given (kCppExceptionCode
// for a C++ exception). The call is abandoned where it faulted: wrap only the outside
// call itself, never our own objects whose destructors would then be skipped.
bool RunGuarded(void (*call)(void* context), void* context, uint32_t* faultCode = nullptr);

// The same for a callable.
template <class Call>
bool CallGuarded(Call&& call, uint32_t* faultCode = nullptr) {
  using Stored = std::remove_reference_t<Call>;
  return RunGuarded([](void* context) { (*static_cast<Stored*>(context))(); },
                    const_cast<void*>(static_cast<const void*>(&call)), faultCode);
}
