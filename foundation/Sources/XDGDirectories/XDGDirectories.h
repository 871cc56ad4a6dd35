// The user's folders by the XDG Base Directory rules: each comes from its
// environment variable when that holds an absolute path, else from the home
// folder. Read at each call, never cached, so a test can point them
// elsewhere. Paths are returned without a trailing "/".
#pragma once

#include <string>

namespace pelora::xdg {

// $HOME when absolute, else the home folder of the user's passwd entry, else "/".
std::string homeDirectory();
// $XDG_DATA_HOME, else ~/.local/share.
std::string dataHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::string configHome();
// $XDG_CACHE_HOME, else ~/.cache.
std::string cacheHome();
// $XDG_STATE_HOME, else ~/.local/state.
std::string stateHome();
// $TMPDIR when absolute, else /tmp.
std::string temporaryDirectory();
// The user's Pictures folder: XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs
// ("$HOME/..." or an absolute path), else ~/Pictures. A value that names the
// home folder itself means the folder is disabled and counts as unset.
std::string picturesDirectory();

}  // namespace pelora::xdg
