#!/bin/bash
# Includes may point only down the layers or sideways within a folder:
# dsp and update at the bottom, then presets, plugin, kit and editor on top.
# Prints every include that points up or across, and fails when there is one.
cd "${1:-$(dirname "$0")/..}" || exit 2
grep -rHn '^#include "[a-z]*/' dsp update presets plugin kit editor |
    awk -F'[/"]' 'BEGIN { r["dsp"] = 0; r["update"] = 0; r["presets"] = 1; r["plugin"] = 2; r["kit"] = 3; r["editor"] = 4 }
                  $1 != $3 && r[$3] >= r[$1] { print; bad = 1 }
                  END { exit bad }'
