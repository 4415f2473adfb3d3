/*
 * Picks how transports are made: SetHidTransportFactory swaps a process-wide atomic function
 * pointer, MakeHidTransport reads it on each call, and null falls back to a new HidRawTransport.
 */
#include "engine/device/HidTransport.h"

#include <atomic>

#include "engine/device/HidRawTransport.h"

namespace {

std::unique_ptr<HidTransport> MakeHidRaw() { return std::unique_ptr<HidTransport>(new HidRawTransport()); }

std::atomic<HidTransportFactory>& Factory() {
  static std::atomic<HidTransportFactory> f{nullptr};
  return f;
}

}  // namespace

HidTransportFactory SetHidTransportFactory(HidTransportFactory factory) { return Factory().exchange(factory); }

std::unique_ptr<HidTransport> MakeHidTransport() {
  HidTransportFactory f = Factory().load();
  return f ? f() : MakeHidRaw();
}
