# Sourced by the Ardour host tests.
#   ardour_home FORMAT BUNDLE FOLDER   makes FOLDER Ardour's private home holding the built
#                                      plug-in (VST3 or LV2), scanned where Ardour needs it
# A private home: Ardour finds the plug-in in ~/.vst3 or ~/.lv2 and keeps its scan cache and
# config there, so the tests never see or touch the user's own.
ardour_home() {
    local format=$1 bundle=$2
    export HOME=$3 XDG_CONFIG_HOME=$3/.config XDG_CACHE_HOME=$3/.cache
    case $format in
    VST3)
        mkdir -p "$HOME/.vst3"
        cp -r "$bundle" "$HOME/.vst3/"
        local copy=$HOME/.vst3/$(basename "$bundle")
        # Ardour takes a scan made in the same second as the plug-in file for an outdated one.
        find "$copy" -exec touch -h -d "2 minutes ago" {} +
        LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f "$copy" >"$HOME/scan.log" 2>&1 \
            || { cat "$HOME/scan.log"; echo "FAIL: ardour-vst3-scanner could not scan the VST3"; return 1; }
        ;;
    LV2)
        mkdir -p "$HOME/.lv2"
        cp -r "$bundle" "$HOME/.lv2/"
        export LV2_PATH=$HOME/.lv2:/usr/lib/lv2
        ;;
    *)
        echo "FAIL: unknown format $format"
        return 1
        ;;
    esac
}
