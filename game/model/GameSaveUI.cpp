#include "game/model/GameSaveUI.h"

#include "engine/core/Log.h"

const SaveFileRef* GameSaveUI::Files() {
  static const SaveFileRef files[] = {
      {"baby1.bin", kSlotBytes}, {"baby2.bin", kSlotBytes}, {"baby3.bin", kSlotBytes}, {"", 0}};
  return files;
}

GameSaveUI::GameSaveUI() = default;

bool GameSaveUI::Setup(HeaderReader header, StreamCallback postLoad, StreamCallback preSave) {
  const bool ok = Init(Files(), nullptr);
  if (!ok) LogError(LOG_GAME, "GameSaveUI::Setup: the save files cannot be declared; saving is off");
  for (SlotHeader& h : headers_) h = SlotHeader();
  quick_ = 0;
  keepMessage_ = 0;
  started_ = 0;
  saveEnabled_ = 1;
  mode_ = lastMode_ = IDLE;
  step_ = 0;
  slotCounter_ = 0;
  header_ = header;
  postLoad_ = postLoad;
  preSave_ = preSave;
  return ok;
}
