// A temporary game root and XDG folders for one test: the four XDG variables
// point below a fresh temporary folder, the settings record starts from its
// defaults with its user folders there, and everything is put back afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Support/TempFolder.h"
#include "System/Win32Files.h"

class UserFolders {
public:
    UserFolders() {
        Save("XDG_CONFIG_HOME", 0);
        Save("XDG_DATA_HOME", 1);
        Save("XDG_STATE_HOME", 2);
        Save("XDG_CACHE_HOME", 3);
        setenv("XDG_CONFIG_HOME", (Temp.Path + "/xdg/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Temp.Path + "/xdg/data").c_str(), 1);
        setenv("XDG_STATE_HOME", (Temp.Path + "/xdg/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (Temp.Path + "/xdg/cache").c_str(), 1); // the minimap's images
        g_GameSettings.SetDefaults();
        g_GameSettings.SetUserFolders();
    }
    ~UserFolders() {
        BL_Util::CloseGameLogs();
        Platform::ClearPathAliases();
        g_GameSettings.SetDefaults();
        for (int i = 0; i < 4; ++i) {
            if (Had[i])
                setenv(Names[i], Values[i].c_str(), 1);
            else
                unsetenv(Names[i]);
        }
    }
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    // The game root becomes the source tree's (its Media folder with the
    // profile template, the levels and the unit settings).
    void UseSourceRoot() { g_GameSettings.RootDir = std::string(ORVANE_TEST_DATA) + "/../"; }

    std::string Config() const { return Temp.Path + "/xdg/config/veltara/"; }
    std::string Data() const { return Temp.Path + "/xdg/data/veltara/"; }
    std::string State() const { return Temp.Path + "/xdg/state/veltara/"; }

    TempFolder Temp;

private:
    void Save(const char* name, int index) {
        Names[index] = name;
        const char* value = std::getenv(name);
        Had[index] = value != nullptr;
        Values[index] = value ? value : "";
    }
    const char* Names[4] = {};
    bool Had[4] = {};
    std::string Values[4];
};
