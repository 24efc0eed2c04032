#!/usr/bin/env bash
# Installs a build's plug-ins for the current user, replacing earlier copies:
#   VST3 -> ~/.vst3/GyrelleAurolen.vst3     LV2 -> ~/.lv2/GyrelleAurolen.lv2
#   Standalone -> ~/.local/bin/GyrelleAurolen   renderer -> ~/.local/bin/aurolen-render
# Usage: scripts/install-plugins.sh BUILD_DIR
set -euo pipefail

BUILD=${1:?usage: scripts/install-plugins.sh BUILD_DIR}
[ -d "$BUILD" ] || { echo "install-plugins: no build folder $BUILD; build first (make release)." >&2; exit 1; }
BUILD=$(cd "$BUILD" && pwd)
BIN=$HOME/.local/bin

# The newest artefact of that name in any configuration folder (Release, RelWithDebInfo, ...).
newest() {
    local found="" candidate
    for candidate in "$BUILD"/Aurolen_artefacts/*/"$1"; do
        [ -e "$candidate" ] || continue
        if [ -z "$found" ] || [ "$candidate" -nt "$found" ]; then found=$candidate; fi
    done
    [ -n "$found" ] || { echo "install-plugins: $1 was not built in $BUILD." >&2; exit 1; }
    echo "$found"
}

# Copies a bundle beside its destination first, so an interrupted copy never leaves half a bundle.
replace_bundle() {
    local source=$1 folder=$2
    local name
    name=$(basename "$source")
    mkdir -p "$folder"
    rm -rf "$folder/.$name.new"
    cp -R "$source" "$folder/.$name.new"
    rm -rf "${folder:?}/$name"
    mv "$folder/.$name.new" "$folder/$name"
    echo "  $folder/$name"
}

replace_program() {
    local source=$1 target=$2
    mkdir -p "$(dirname "$target")"
    install -m 755 "$source" "$target.new"
    mv "$target.new" "$target"
    echo "  $target"
}

vst3=$(newest VST3/GyrelleAurolen.vst3)
lv2=$(newest LV2/GyrelleAurolen.lv2)
standalone=$(newest Standalone/GyrelleAurolen)
renderer=$BUILD/tools/aurolen-render/aurolen-render
[ -x "$renderer" ] || { echo "install-plugins: aurolen-render was not built in $BUILD." >&2; exit 1; }

echo "Installing Gyrelle Aurolen from $BUILD:"
replace_bundle "$vst3" "$HOME/.vst3"
replace_bundle "$lv2" "$HOME/.lv2"
replace_program "$standalone" "$BIN/GyrelleAurolen"
replace_program "$renderer" "$BIN/aurolen-render"

case ":$PATH:" in
    *":$BIN:"*) ;;
    *) echo "Note: $BIN is not on your PATH; add it to run GyrelleAurolen and aurolen-render by name." ;;
esac
