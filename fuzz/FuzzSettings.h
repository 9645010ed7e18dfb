// The settings store for drivers whose readers take their values from the
// registry's stand-in: the current user's store file in a private folder,
// replaced by the input before each run (under a new inode, so that the
// store reads it again).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzSupport.h"

namespace vx::fuzz {

inline void SetCurrentUserSettings(std::string_view Text) {
  static const std::filesystem::path Dir = [] {
    const std::filesystem::path D = ScratchDir() / "settings";
    std::filesystem::create_directories(D);
    ::setenv("VX_SETTINGS_DIR", D.c_str(), 1);
    return D;
  }();
  const std::string New = ScratchFile("settings/new", Text);
  std::filesystem::rename(New, Dir / "CurrentUser.settings");
}

}  // namespace vx::fuzz
