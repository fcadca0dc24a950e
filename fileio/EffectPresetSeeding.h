#pragma once

#include <QString>

#include <string>

class Preferences;

// Where the program's built-in layer-effect presets are compiled in.
inline const char* const kBuiltInEffectPresetsFolder = ":/defaults/Presets/LayerFX/";

// Copies the built-in presets into the user's presets folder (a path ending
// in "/") the first time the program runs and whenever that folder is gone.
// Nothing happens while "FXPresetsVersion" is 1 or more and the folder
// exists. Otherwise the folder is made, and each entry of builtInFolder (by
// name, case ignored) is copied unless something other than a folder stands
// at its destination, so presets the user changed under a built-in name are
// kept. Copies are readable by everyone and writable by their owner only.
// Finally "FXPresetsVersion" becomes 1 and the settings are saved, also when
// copies failed. Each copy is announced on the console.
void seedEffectPresets(Preferences& preferences, const std::string& presetsFolder,
                       const QString& builtInFolder = QString(kBuiltInEffectPresetsFolder));
