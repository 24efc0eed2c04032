# Build-time addresses. The update host need not exist; the tests point it at a local server.
set(AUROLEN_UPDATE_HOST "updates.orvane.audio" CACHE STRING "Host serving /updates/manifest.json")
set(AUROLEN_MANUAL_URL "https://orvane.audio/aurolen/manual" CACHE STRING "Manual page opened by Help")
set(AUROLEN_WEB_URL "https://orvane.audio" CACHE STRING "The maker's web address")
set(AUROLEN_LV2_URI "https://orvane.audio/plugins/aurolen" CACHE STRING "LV2 plug-in URI")
