#pragma once
// What the game's menu callbacks (game/model/GameMenus.h) ask of the
// behaviours, installed as the model's menu hooks: the swing process's
// progress for the end of "MG-Swing" and the text being edited by a
// "ReceiveText" menu. The hooks whose behaviours come later (the baby's
// behaviour flags, the thermometer's text) stay empty until those
// behaviours are written, and the callbacks answer as if nothing were
// there.
void InstallGameMenuHooks();
