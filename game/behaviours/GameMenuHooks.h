#pragma once
// What the game's menu callbacks (game/model/GameMenus.h) ask of the
// behaviours, installed as the model's menu hooks: the swing process's
// progress for the end of "MG-Swing", the flags of the baby's behaviour
// (BabyAIData: an utterance ended, the peekaboo armed) and the text being
// edited by a "ReceiveText" menu, and whether the current screen runs a
// mini-game (Escape's way out), the way out that ends a finished mini-game,
// and the thermometer's text: the bath's water temperature once the tub is
// filled, while the bath's process runs (null otherwise).
void InstallGameMenuHooks();
