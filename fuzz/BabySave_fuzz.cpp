// The baby's save streams on arbitrary bytes: the input fills the BABY
// stream (347 fields) and then the FOTO stream (3575 fields); the harness
// writes each trailer so the bytes reach the field readers. BabyData,
// Inventory and PhotoBook load them over the game tables of the test root
// (build/fixtures/gameroot, or the folder in DVK_GAMEROOT; without it every
// id is foreign). An accepted load saves back to fields that load and save
// again unchanged; a refused load leaves the model as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/BitStream.h"
#include "engine/core/DB.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "game/model/BabyData.h"
#include "game/model/Inventory.h"
#include "game/model/PhotoBook.h"
#include "game/model/SaveFields.h"

#ifndef DVK_FUZZ_GAMEROOT
#define DVK_FUZZ_GAMEROOT ""
#endif

namespace {

void Quiet(const char*, va_list) {}

bool Setup() {
  SetLogOutputs(&Quiet, &Quiet, &Quiet);
  const char* env = std::getenv("DVK_GAMEROOT");
  const std::string root = env && *env ? env : DVK_FUZZ_GAMEROOT;
  RFile::SetRootDir(root.c_str());
  RFile::InitDirStack();
  GameString::Init();
  if (DB::Connect()) {
    BabyBody::LoadDB();
    Objects::LoadDB();
  }
  return true;
}

struct Streams {
  BitStream baby;
  BitStream photos;
  Streams() {
    baby.Init(BabyFieldTable(), kBabyFieldCount);
    photos.Init(PhotoFieldTable(), kPhotoFieldCount);
  }
  ~Streams() {
    baby.Destroy();
    photos.Destroy();
  }
};

struct Model {
  BabyData baby;
  Inventory inventory;
  PhotoBook book;
  void Save(Streams& s) const {
    baby.Save(s.baby);
    inventory.Save(s.baby);
    book.Save(s.photos);
    s.baby.WriteChecksum();
    s.photos.WriteChecksum();
  }
};

bool Same(const Streams& a, const Streams& b) {
  return std::memcmp(a.baby.Data(), b.baby.Data(), a.baby.Size()) == 0 &&
         std::memcmp(a.photos.Data(), b.photos.Data(), a.photos.Size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  Streams in;
  const size_t babyBytes = in.baby.Size() - 3, photoBytes = in.photos.Size() - 3;
  std::memcpy(in.baby.Data(), data, size < babyBytes ? size : babyBytes);
  if (size > babyBytes) std::memcpy(in.photos.Data(), data + babyBytes, size - babyBytes < photoBytes ? size - babyBytes : photoBytes);
  in.baby.WriteChecksum();
  in.photos.WriteChecksum();

  Model model;
  Streams before;
  model.Save(before);
  const bool babyOk = model.baby.Load(in.baby);
  const bool inventoryOk = model.inventory.Load(in.baby);
  const bool bookOk = model.book.Load(in.photos);
  Streams first;
  model.Save(first);
  if (!babyOk && !inventoryOk && !bookOk && !Same(before, first)) std::abort();  // a refused load changed the model

  // What was saved loads and saves again to the same fields.
  Model again;
  if (!again.baby.Load(first.baby) || !again.inventory.Load(first.baby) || !again.book.Load(first.photos)) std::abort();
  Streams second;
  again.Save(second);
  if (!Same(first, second)) std::abort();
  return 0;
}
