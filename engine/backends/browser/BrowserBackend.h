// engine_browser: what the web build takes from the browser instead of the desktop's libraries: sound through
// Web Audio, vibration through navigator.vibrate, addresses opened in a new tab, the player's data kept in
// the browser's storage (IndexedDB), and no web requests (the network check then reports "not reachable").
// Only the WebAssembly build has it.
#pragma once

#include <string>

namespace Engine::Browser {

/// Installs this backend's entries in Engine::BackendRegistry (engine/platform/BackendRegistry.h); call it in
/// main() after Engine::Sdl::Install(), whose controller rumble it replaces with the page's vibration.
void Install();

/// Makes `directory` a folder the browser keeps across visits (IndexedDB) and starts loading what earlier
/// visits saved into it. The game must not read it before PersistentFolderReady().
void MountPersistentFolder(const std::string& directory);
/// True once the saved files are loaded (or could not be: one error is logged and the folder starts empty,
/// lasting only as long as the page).
bool PersistentFolderReady();
/// Saves the folder to the browser's storage when a file in it changed since the last save. Call it after
/// every frame: a committed write is then kept from the end of its frame on. The page also saves the folder
/// when it is hidden or closed.
void SaveChangedFiles();

} // namespace Engine::Browser
