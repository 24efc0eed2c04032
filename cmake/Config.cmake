# Build-time addresses. The update host need not exist; the tests point it at a local server.
set(AUROLEN_UPDATE_HOST "updates.orvane.audio" CACHE STRING "Host serving /updates/manifest.json")
set(AUROLEN_WEB_URL "https://orvane.audio" CACHE STRING "The maker's web address")
# Build folders configured before the manual moved still hold its old address.
if(AUROLEN_MANUAL_URL STREQUAL "https://orvane.audio/aurolen/manual")
    unset(AUROLEN_MANUAL_URL CACHE)
endif()
set(AUROLEN_MANUAL_URL "${AUROLEN_WEB_URL}/gyrelle-aurolen-manual" CACHE STRING "Manual page opened by Help")
set(AUROLEN_LV2_URI "https://orvane.audio/plugins/aurolen" CACHE STRING "LV2 plug-in URI")
# Ed25519 public key (64 hex digits) that update lists must be signed with; the matching
# secret key stays with the maker (tools/update-sign makes and uses it).
set(AUROLEN_UPDATE_PUBLIC_KEY "c961db9bddb758306be0eadb88a8bbbdf05d0255f40b0a36d86e8ec93949c294"
    CACHE STRING "Public key of the update list signer, hex")
add_compile_definitions(AUROLEN_UPDATE_PUBLIC_KEY="${AUROLEN_UPDATE_PUBLIC_KEY}")
