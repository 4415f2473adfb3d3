#pragma once
// What the game's menu callbacks (game/model/GameMenus.h) ask of the
// behaviours, installed as the model's menu hooks: the swing process's
// progress for the end of "MG-Swing" and the flags of the baby's behaviour
// (BabyAIData: an utterance ended, the peekaboo armed). The hooks whose
// behaviours come later (the text-entry buffer of "ReceiveText", the
// thermometer's text) stay empty until those behaviours are written, and
// the callbacks answer as if nothing were there.
void InstallGameMenuHooks();
