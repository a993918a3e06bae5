#include "engine/backends/browser/BrowserBackend.h"

#include <emscripten.h>

// The JavaScript below is text to the compiler: formatted as C++ it would break.
// clang-format off
// The folder is an IDBFS mount: files live in memory while the page runs and are copied to and from
// IndexedDB by FS.syncfs. Saves never overlap: one asked for during another runs after it.
EM_JS(void, MountIndexedDbFolder, (const char* directory), {
    var path = UTF8ToString(directory);
    var storage = {path : path, ready : false, usable : false, saving : false, again : false, signature : ""};
    Module.twirloStorage = storage;
    storage.save = function()
    {
        if (storage.saving)
        {
            storage.again = true;
            return;
        }
        storage.saving = true;
        FS.syncfs(false, function(error) {
            storage.saving = false;
            if (error)
                console.error("twirlo: the player's data could not be saved in the browser: " + error);
            if (storage.again)
            {
                storage.again = false;
                storage.save();
            }
        });
    };
    try
    {
        FS.mkdir(path);
        FS.mount(IDBFS, {}, path);
    }
    catch (error)
    {
        console.error("twirlo: the browser's storage cannot be used (" + error +
                      "): settings and progress last only until the page closes");
        storage.ready = true;
        return;
    }
    FS.syncfs(true, function(error) {
        if (error)
            console.error("twirlo: the browser's storage cannot be read (" + error +
                          "): the game starts from defaults, and its progress lasts only until the page closes");
        storage.signature = Module.twirloStorageSignature();
        storage.usable = !error;
        storage.ready = true;
    });
    var saveNow = function()
    {
        if (storage.usable)
            storage.save();
    };
    window.addEventListener("pagehide", saveNow);
    document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden")
            saveNow();
    });
});

// What the folder's files are now: their names, sizes and modification times.
EM_JS(void, DefineStorageSignature, (), {
    Module.twirloStorageSignature = function()
    {
        var path = Module.twirloStorage.path;
        var parts = [];
        FS.readdir(path).forEach(function(name) {
            if (name === "." || name === "..")
                return;
            var stat = FS.stat(path + "/" + name);
            parts.push(name + ":" + stat.size + ":" + stat.mtime.getTime());
        });
        return parts.join("/");
    };
});

EM_JS(int, IndexedDbFolderReady, (), { return Module.twirloStorage && Module.twirloStorage.ready ? 1 : 0; });

EM_JS(void, SaveIndexedDbFolderIfChanged, (), {
    var storage = Module.twirloStorage;
    if (!storage || !storage.usable)
        return;
    var signature = Module.twirloStorageSignature();
    if (signature === storage.signature)
        return;
    storage.signature = signature;
    storage.save();
});
// clang-format on

namespace Engine::Browser {

void MountPersistentFolder(const std::string& directory)
{
    DefineStorageSignature();
    MountIndexedDbFolder(directory.c_str());
}

bool PersistentFolderReady()
{
    return IndexedDbFolderReady() != 0;
}

void SaveChangedFiles()
{
    SaveIndexedDbFolderIfChanged();
}

} // namespace Engine::Browser
